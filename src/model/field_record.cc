/*
 * Stores a record's values and lists as separately allocated nodes, so references to contents stay
 * valid while the node list grows. A lookup first tries to resolve the name to a known field id,
 * which leads straight to a slot; other names are found by scanning the nodes or, once there are
 * enough of them, through a name index. Nodes, copied names and index all come from the record's
 * memory resource, so nodes move between records only when the resources are equal and are copied
 * otherwise.
 */
#include "model/field_record.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace kelda {
namespace {

// Up to this many fields of a kind, other names are found by comparing.
constexpr size_t kScannedFields = 24;

// The bytes held for a name of the record's own; never none, so that every
// name has an address of its own.
size_t NameBytes(std::string_view name) { return std::max<size_t>(1, name.size()); }

// Sizes are compared first, so names that differ in length are told apart without reading their
// bytes.
bool SameName(std::string_view name, std::string_view wanted) {
  return name.size() == wanted.size() &&
         std::char_traits<char>::compare(name.data(), wanted.data(), wanted.size()) == 0;
}

}  // namespace

// The list and the name index grow before the node is made, so a failure
// leaves the record as it was. A name that is not known is copied into the
// record's memory.
template <typename Content, typename... Initial>
Content& FieldRecord::NewNode(Fields<Content>& fields, std::string_view name, bool known,
                              const Initial&... initial) {
  auto& nodes = fields.nodes;
  // Capacity goes from 0 to 8, 16, 32 and so on. Reserving here means the push_back at the end
  // cannot throw once the node exists.
  if (nodes.size() == nodes.capacity()) nodes.reserve(std::max<size_t>(8, 2 * nodes.size()));
  std::pmr::memory_resource* memory = nodes.get_allocator().resource();
  // The index is built from the nodes already present; the new one is added to it further down.
  // The threshold counts known fields too, but only an unknown name triggers the build.
  if (!known && fields.names == nullptr && nodes.size() >= kScannedFields) IndexNames(fields);
  void* place = memory->allocate(sizeof(Node<Content>), alignof(Node<Content>));
  char* ownName = nullptr;
  Node<Content>* node = nullptr;
  try {
    if (!known) {
      ownName = static_cast<char*>(memory->allocate(NameBytes(name), 1));
      if (!name.empty()) std::memcpy(ownName, name.data(), name.size());
      // From here the name refers to the record's own copy, so the node does not depend on the
      // caller's buffer. The size is unchanged, which the cleanup below relies on.
      name = std::string_view(ownName, name.size());
    }
    node = new (place) Node<Content>(name, !known, allocator_type(memory), initial...);
    if (!known && fields.names != nullptr) fields.names->emplace(node->name, &node->content);
  } catch (...) {
    // Undoes only the steps that were reached. The node may already exist here, since adding it to
    // the index can throw after its construction.
    if (node != nullptr) node->~Node<Content>();
    if (ownName != nullptr) memory->deallocate(ownName, NameBytes(name), 1);
    memory->deallocate(place, sizeof(Node<Content>), alignof(Node<Content>));
    throw;
  }
  nodes.push_back(node);
  return node->content;
}

// Builds the index completely before publishing it in `fields.names`, so after a failure the
// pointer is still null and lookups go on scanning.
template <typename Content>
void FieldRecord::IndexNames(Fields<Content>& fields) {
  using Names = std::remove_pointer_t<decltype(fields.names)>;
  std::pmr::polymorphic_allocator<Names> allocator(fields.nodes.get_allocator().resource());
  Names* names = allocator.allocate(1);
  allocator.construct(names);  // an empty map allocates nothing
  try {
    for (Node<Content>* node : fields.nodes) {
      FieldId id;
      // Known names are left out because their slots already reach them; a search of the index
      // alone therefore misses them.
      if (!FindFieldId(node->name, &id)) names->emplace(node->name, &node->content);
    }
  } catch (...) {
    names->~Names();
    allocator.deallocate(names, 1);
    throw;
  }
  fields.names = names;
}

template <typename Content>
Content& FieldRecord::Insert(Fields<Content>& fields, FieldId id) {
  Content*& found = fields.known[Slot(id)];
  // The slot is filled only after NewNode returns, so it stays null if the allocation throws.
  if (found == nullptr) found = &NewNode(fields, FieldName(id), true);
  return *found;
}

// Callers must first rule out a known name: with an index present, such a field would not be found
// here.
template <typename Content>
Content* FieldRecord::FindUnknown(const Fields<Content>& fields, std::string_view name) {
  if (fields.names != nullptr) {
    auto it = fields.names->find(name);
    return it == fields.names->end() ? nullptr : it->second;
  }
  for (Node<Content>* node : fields.nodes) {
    if (SameName(node->name, name)) return &node->content;
  }
  return nullptr;
}

template <typename Content>
Content& FieldRecord::FindOrInsert(Fields<Content>& fields, std::string_view name) {
  FieldId id;
  if (FindFieldId(name, &id)) return Insert(fields, id);
  if (Content* found = FindUnknown(fields, name)) return *found;
  return NewNode(fields, name, false);
}

template <typename Content>
const Content* FieldRecord::Find(const Fields<Content>& fields, std::string_view name) {
  FieldId id;
  if (FindFieldId(name, &id)) return fields.known[Slot(id)];
  return FindUnknown(fields, name);
}

// Assigning the content leaves the destination's allocator in place, so the copy lives in the
// destination's memory. Nodes are added in the source's order.
template <typename Content>
void FieldRecord::CopyNodes(const Fields<Content>& from, Fields<Content>& to) {
  for (const Node<Content>* node : from.nodes) FindOrInsert(to, node->name) = node->content;
}

// Needs an empty destination with an equal memory resource, because the nodes will later be freed
// through the destination's. The source ends up empty and can be filled again.
template <typename Content>
void FieldRecord::Steal(Fields<Content>& from, Fields<Content>& to) noexcept {
  to.nodes.swap(from.nodes);
  to.known = from.known;
  from.known.fill(nullptr);
  std::swap(to.names, from.names);
}

template <typename Content>
void FieldRecord::Destroy(Fields<Content>& fields) noexcept {
  std::pmr::memory_resource* memory = fields.nodes.get_allocator().resource();
  for (Node<Content>* node : fields.nodes) {
    if (node->ownsName) {
      // The name is released before its node, since the node holds the pointer and the length
      // needed to free it.
      memory->deallocate(const_cast<char*>(node->name.data()), NameBytes(node->name), 1);
    }
    node->~Node<Content>();
    memory->deallocate(node, sizeof(Node<Content>), alignof(Node<Content>));
  }
  fields.nodes.clear();
  // Clearing the slots and the index pointer leaves an empty set that can be refilled, as
  // assignment does after destroying the old fields.
  fields.known.fill(nullptr);
  if (fields.names != nullptr) {
    using Names = std::remove_pointer_t<decltype(fields.names)>;
    fields.names->~Names();
    memory->deallocate(fields.names, sizeof(Names), alignof(Names));
    fields.names = nullptr;
  }
}

template <typename Map, typename Content>
Map FieldRecord::Ordered(const Fields<Content>& fields) const {
  Map ordered(get_allocator());
  for (const Node<Content>* node : fields.nodes) ordered.emplace(node->name, node->content);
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
  // With unequal resources the nodes cannot change hands, so the fields are copied and the source
  // keeps its own.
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
  // Moving the errors list carried over its allocator, so both records use the same resource and
  // stealing needs no check.
  StealFieldsOf(other);
}

FieldRecord& FieldRecord::operator=(const FieldRecord& other) {
  // Without this check, DestroyFields would wipe the source before it is copied.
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
  // Assignment does not change this record's memory resource, so unequal ones force a copy, which
  // can throw.
  if (get_allocator() == other.get_allocator()) {
    StealFieldsOf(other);
  } else {
    CopyFieldsOf(other);
  }
  return *this;
}

FieldRecord::~FieldRecord() { DestroyFields(); }

void FieldRecord::CopyFieldsOf(const FieldRecord& other) {
  // The constructors call this from their bodies, where an exception means the destructor never
  // runs, so the nodes made so far must be freed here.
  try {
    CopyNodes(other.values_, values_);
    CopyNodes(other.lists_, lists_);
  } catch (...) {
    DestroyFields();
    throw;
  }
}

void FieldRecord::StealFieldsOf(FieldRecord& other) noexcept {
  Steal(other.values_, values_);
  Steal(other.lists_, lists_);
}

void FieldRecord::DestroyFields() noexcept {
  Destroy(values_);
  Destroy(lists_);
}

const FieldValue* FieldRecord::FindValue(std::string_view name) const {
  return Find(values_, name);
}

const FieldList* FieldRecord::FindList(std::string_view name) const { return Find(lists_, name); }

const FieldList* FieldRecord::FindList(std::string_view name, std::string_view suffix) const {
  // Compares in two parts to avoid building the joined string. For "Procedure" and "Old", a key
  // must have 9 + 3 = 12 characters; checking the size first keeps both substr calls in range.
  auto isJoined = [&](std::string_view key) {
    return key.size() == name.size() + suffix.size() &&
           SameName(key.substr(0, name.size()), name) && SameName(key.substr(name.size()), suffix);
  };
  // Without an index, the node list covers known and other names alike, so one scan is enough.
  if (lists_.names == nullptr) {
    for (const Node<FieldList>* node : lists_.nodes) {
      if (isJoined(node->name)) return &node->content;
    }
    return nullptr;
  }
  // The index does not hold known names, so their slots are checked separately.
  for (size_t slot = 0; slot < kFieldIdCount; ++slot) {
    if (lists_.known[slot] != nullptr && isJoined(kFieldNames[slot])) return lists_.known[slot];
  }
  // The other names that start with `name` are adjacent in the index.
  for (auto it = lists_.names->lower_bound(name); it != lists_.names->end(); ++it) {
    if (it->first.substr(0, name.size()) != name) break;
    if (isJoined(it->first)) return it->second;
  }
  return nullptr;
}

FieldValue& FieldRecord::TakeValue(std::string_view name) { return FindOrInsert(values_, name); }

FieldList& FieldRecord::TakeList(std::string_view name) { return FindOrInsert(lists_, name); }

FieldValue& FieldRecord::TakeValue(FieldId id) { return Insert(values_, id); }

FieldList& FieldRecord::TakeList(FieldId id) { return Insert(lists_, id); }

void FieldRecord::SetValue(FieldId id, std::string_view value) {
  FieldValue*& found = values_.known[Slot(id)];
  if (found != nullptr) {
    found->assign(value);
  } else {
    // Passing the value into the new node means a failure leaves no empty field behind, unlike
    // taking the field first and assigning afterwards.
    found = &NewNode(values_, FieldName(id), true, value);
  }
}

void FieldRecord::SetValue(std::string_view name, std::string_view value) {
  FieldId id;
  if (FindFieldId(name, &id)) return SetValue(id, value);
  if (FieldValue* found = FindUnknown(values_, name)) {
    found->assign(value);
  } else {
    NewNode(values_, name, false, value);
  }
}

void FieldRecord::SetList(std::string_view name, const std::vector<std::string>& list) {
  // Replaces the whole list; an empty `list` still creates the field.
  TakeList(name).assign(list.begin(), list.end());
}

void FieldRecord::AppendToList(std::string_view name, std::string_view value) {
  // A missing field is created first, so the first append yields a list of one element.
  TakeList(name).emplace_back(value);
}

FieldRecord::ValueMap FieldRecord::AllValues() const { return Ordered<ValueMap>(values_); }

FieldRecord::ListMap FieldRecord::AllLists() const { return Ordered<ListMap>(lists_); }

}  // namespace kelda
