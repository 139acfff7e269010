#include "model/field_record.h"

#include <algorithm>
#include <new>
#include <utility>

namespace kelda {
namespace {

bool SameName(std::string_view name, std::string_view wanted) {
  return name.size() == wanted.size() &&
         std::char_traits<char>::compare(name.data(), wanted.data(), wanted.size()) == 0;
}

}  // namespace

// The list grows before the node is made, so a failure leaves the record
// as it was.
template <typename Content>
Content& FieldRecord::NewNode(Nodes<Content>& nodes, std::string_view name, bool known) {
  if (nodes.size() == nodes.capacity()) nodes.reserve(std::max<size_t>(8, 2 * nodes.size()));
  std::pmr::memory_resource* memory = nodes.get_allocator().resource();
  void* place = memory->allocate(sizeof(Node<Content>), alignof(Node<Content>));
  Node<Content>* node = nullptr;
  try {
    node = new (place) Node<Content>(name, known, allocator_type(memory));
  } catch (...) {
    memory->deallocate(place, sizeof(Node<Content>), alignof(Node<Content>));
    throw;
  }
  nodes.push_back(node);
  return node->content;
}

template <typename Content>
Content& FieldRecord::Insert(Nodes<Content>& nodes, KnownIndex<Content>& known, FieldId id) {
  Content*& found = known[Slot(id)];
  if (found == nullptr) found = &NewNode(nodes, FieldName(id), true);
  return *found;
}

template <typename Content>
Content& FieldRecord::FindOrInsert(Nodes<Content>& nodes, KnownIndex<Content>& known,
                                   std::string_view name) {
  FieldId id;
  if (FindFieldId(name, &id)) return Insert(nodes, known, id);
  for (Node<Content>* node : nodes) {
    if (SameName(node->name, name)) return node->content;
  }
  return NewNode(nodes, name, false);
}

template <typename Content>
const Content* FieldRecord::Find(const Nodes<Content>& nodes, const KnownIndex<Content>& known,
                                 std::string_view name) {
  FieldId id;
  if (FindFieldId(name, &id)) return known[Slot(id)];
  for (const Node<Content>* node : nodes) {
    if (SameName(node->name, name)) return &node->content;
  }
  return nullptr;
}

template <typename Content>
void FieldRecord::CopyNodes(const Nodes<Content>& from, Nodes<Content>& to,
                            KnownIndex<Content>& known) {
  for (const Node<Content>* node : from) {
    FieldId id;
    Content& copy =
        FindFieldId(node->name, &id) ? Insert(to, known, id) : FindOrInsert(to, known, node->name);
    copy = node->content;
  }
}

template <typename Content>
void FieldRecord::DestroyNodes(Nodes<Content>& nodes, KnownIndex<Content>& known) {
  std::pmr::memory_resource* memory = nodes.get_allocator().resource();
  for (Node<Content>* node : nodes) {
    node->~Node<Content>();
    memory->deallocate(node, sizeof(Node<Content>), alignof(Node<Content>));
  }
  nodes.clear();
  known.fill(nullptr);
}

template <typename Map, typename Content>
Map FieldRecord::Ordered(const Nodes<Content>& nodes) const {
  Map ordered(get_allocator());
  for (const Node<Content>* node : nodes) ordered.emplace(node->name, node->content);
  return ordered;
}

FieldRecord::FieldRecord(const FieldRecord& other, const allocator_type& allocator)
    : success(other.success),
      errors(other.errors, allocator),
      values_(allocator),
      lists_(allocator) {
  CopyFieldsOf(other);
}

FieldRecord::FieldRecord(FieldRecord&& other, const allocator_type& allocator)
    : success(other.success),
      errors(std::move(other.errors), allocator),
      values_(allocator),
      lists_(allocator) {
  if (allocator == other.get_allocator()) {
    StealFieldsOf(other);
  } else {
    CopyFieldsOf(other);
  }
}

FieldRecord::FieldRecord(const FieldRecord& other)
    : success(other.success),
      errors(other.errors),
      values_(errors.get_allocator().resource()),
      lists_(errors.get_allocator().resource()) {
  CopyFieldsOf(other);
}

FieldRecord::FieldRecord(FieldRecord&& other) noexcept
    : success(other.success),
      errors(std::move(other.errors)),
      values_(errors.get_allocator().resource()),
      lists_(errors.get_allocator().resource()) {
  StealFieldsOf(other);
}

FieldRecord& FieldRecord::operator=(const FieldRecord& other) {
  if (this == &other) return *this;
  success = other.success;
  errors = other.errors;
  DestroyFields();
  CopyFieldsOf(other);
  return *this;
}

// NOLINTNEXTLINE(performance-noexcept-move-constructor): see the declaration
FieldRecord& FieldRecord::operator=(FieldRecord&& other) {
  if (this == &other) return *this;
  success = other.success;
  errors = std::move(other.errors);
  DestroyFields();
  if (get_allocator() == other.get_allocator()) {
    StealFieldsOf(other);
  } else {
    CopyFieldsOf(other);
  }
  return *this;
}

FieldRecord::~FieldRecord() { DestroyFields(); }

void FieldRecord::CopyFieldsOf(const FieldRecord& other) {
  try {
    CopyNodes(other.values_, values_, knownValues_);
    CopyNodes(other.lists_, lists_, knownLists_);
  } catch (...) {
    DestroyFields();
    throw;
  }
}

void FieldRecord::StealFieldsOf(FieldRecord& other) noexcept {
  values_.swap(other.values_);
  lists_.swap(other.lists_);
  knownValues_ = other.knownValues_;
  knownLists_ = other.knownLists_;
  other.knownValues_.fill(nullptr);
  other.knownLists_.fill(nullptr);
}

void FieldRecord::DestroyFields() noexcept {
  DestroyNodes(values_, knownValues_);
  DestroyNodes(lists_, knownLists_);
}

const FieldValue* FieldRecord::FindValue(std::string_view name) const {
  return Find(values_, knownValues_, name);
}

const FieldList* FieldRecord::FindList(std::string_view name) const {
  return Find(lists_, knownLists_, name);
}

const FieldList* FieldRecord::FindList(std::string_view name, std::string_view suffix) const {
  const size_t length = name.size() + suffix.size();
  for (const Node<FieldList>* node : lists_) {
    const std::string_view key = node->name;
    if (key.size() == length && SameName(key.substr(0, name.size()), name) &&
        SameName(key.substr(name.size()), suffix)) {
      return &node->content;
    }
  }
  return nullptr;
}

FieldValue& FieldRecord::TakeValue(std::string_view name) {
  return FindOrInsert(values_, knownValues_, name);
}

FieldList& FieldRecord::TakeList(std::string_view name) {
  return FindOrInsert(lists_, knownLists_, name);
}

FieldValue& FieldRecord::TakeValue(FieldId id) { return Insert(values_, knownValues_, id); }

FieldList& FieldRecord::TakeList(FieldId id) { return Insert(lists_, knownLists_, id); }

void FieldRecord::SetValue(std::string_view name, std::string_view value) {
  TakeValue(name).assign(value);
}

void FieldRecord::SetList(std::string_view name, const std::vector<std::string>& list) {
  TakeList(name).assign(list.begin(), list.end());
}

void FieldRecord::AppendToList(std::string_view name, std::string_view value) {
  TakeList(name).emplace_back(value);
}

FieldRecord::ValueMap FieldRecord::AllValues() const { return Ordered<ValueMap>(values_); }

FieldRecord::ListMap FieldRecord::AllLists() const { return Ordered<ListMap>(lists_); }

}  // namespace kelda
