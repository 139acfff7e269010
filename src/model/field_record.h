#ifndef KELDA_MODEL_FIELD_RECORD_H_
#define KELDA_MODEL_FIELD_RECORD_H_

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "model/field_error.h"
#include "model/field_id.h"

namespace kelda {

// The text of a field and a list field's items, in the memory of the call
// that holds the record.
using FieldValue = std::pmr::string;
using FieldList = std::pmr::vector<std::pmr::string>;

// One set of named text fields with its own outcome: the spell's own fields
// and every episode. Single values and list values live apart, decided by
// where the request put them; names are compared byte-wise and exactly.
//
// Fields are reached by three kinds of operation, named for what they do to
// the record:
//  - Find: reads; never creates anything.
//  - Take: the find-or-insert access. An absent field is created empty ("" or
//    an empty list) and stays, so the response reports it when it is an
//    output field. Code that takes a field changes the answer.
//  - Set, Append: writes, creating the field when absent.
// Fields are never removed. Pointers and references into the record stay
// valid while fields are added. A known field (FieldId) may be named by its
// id: the record resolves each name once, when the field is created, and
// reaches known fields by id without comparing names.
//
// Each field is a node of its own, listed in the order of creation; known
// fields are indexed by id and keep their name in the static table, and any
// other name is found by comparing it with the fields' names. Records hold
// a dozen fields or so, so a scan costs less than keeping them ordered;
// AllValues and AllLists give the name order.
//
// Everything the record holds lives in its memory resource (the call's
// arena while grouping).
class FieldRecord {
 public:
  using allocator_type = std::pmr::polymorphic_allocator<std::byte>;
  using ValueMap = std::pmr::map<std::pmr::string, FieldValue, std::less<>>;
  using ListMap = std::pmr::map<std::pmr::string, FieldList, std::less<>>;

  FieldRecord() : FieldRecord(allocator_type()) {}
  explicit FieldRecord(const allocator_type& allocator)
      : errors(allocator), values_(allocator), lists_(allocator) {}
  FieldRecord(const FieldRecord& other, const allocator_type& allocator);
  FieldRecord(FieldRecord&& other, const allocator_type& allocator);
  FieldRecord(const FieldRecord& other);
  FieldRecord(FieldRecord&& other) noexcept;
  FieldRecord& operator=(const FieldRecord& other);
  // Not noexcept: between records of different arenas a move copies.
  FieldRecord& operator=(FieldRecord&& other);  // NOLINT(performance-noexcept-move-constructor)
  ~FieldRecord();

  allocator_type get_allocator() const { return allocator_type(errors.get_allocator().resource()); }

  bool success = false;
  std::pmr::vector<FieldError> errors;  // in the order they were added

  const FieldValue* FindValue(std::string_view name) const;
  const FieldList* FindList(std::string_view name) const;
  // The list whose name is `name` followed by `suffix`, without building
  // that name.
  const FieldList* FindList(std::string_view name, std::string_view suffix) const;

  FieldValue& TakeValue(std::string_view name);
  FieldList& TakeList(std::string_view name);

  const FieldValue* FindValue(FieldId id) const { return knownValues_[Slot(id)]; }
  const FieldList* FindList(FieldId id) const { return knownLists_[Slot(id)]; }
  FieldValue& TakeValue(FieldId id);
  FieldList& TakeList(FieldId id);
  void SetValue(FieldId id, std::string_view value) { TakeValue(id).assign(value); }
  void AppendToList(FieldId id, std::string_view value) { TakeList(id).emplace_back(value); }

  void SetValue(std::string_view name, std::string_view value);
  void SetList(std::string_view name, const std::vector<std::string>& list);
  void AppendToList(std::string_view name, std::string_view value);

  size_t valueCount() const { return values_.size(); }
  // Copies of every field in name order, for dumps and comparisons; in the
  // record's memory.
  ValueMap AllValues() const;
  ListMap AllLists() const;

 private:
  // One field. A known name points into the static table; any other is
  // held in `ownName`.
  template <typename Content>
  struct Node {
    Node(std::string_view fieldName, bool known, const allocator_type& allocator)
        : name(fieldName),
          ownName(known ? std::string_view() : fieldName, allocator),
          content(allocator) {
      if (!known) name = ownName;
    }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node() = default;

    std::string_view name;
    std::pmr::string ownName;
    Content content;
  };
  template <typename Content>
  using Nodes = std::pmr::vector<Node<Content>*>;
  template <typename Content>
  using KnownIndex = std::array<Content*, kFieldIdCount>;

  static size_t Slot(FieldId id) { return static_cast<size_t>(id); }

  // A new empty field at the end of `nodes`.
  template <typename Content>
  static Content& NewNode(Nodes<Content>& nodes, std::string_view name, bool known);
  template <typename Content>
  static Content& FindOrInsert(Nodes<Content>& nodes, KnownIndex<Content>& known,
                               std::string_view name);
  template <typename Content>
  static Content& Insert(Nodes<Content>& nodes, KnownIndex<Content>& known, FieldId id);
  template <typename Content>
  static const Content* Find(const Nodes<Content>& nodes, const KnownIndex<Content>& known,
                             std::string_view name);
  template <typename Content>
  static void CopyNodes(const Nodes<Content>& from, Nodes<Content>& to, KnownIndex<Content>& known);
  template <typename Content>
  static void DestroyNodes(Nodes<Content>& nodes, KnownIndex<Content>& known);
  template <typename Map, typename Content>
  Map Ordered(const Nodes<Content>& nodes) const;

  // Fields of `other` copied into this record's memory, after its own.
  void CopyFieldsOf(const FieldRecord& other);
  // Takes `other`'s fields, which are in this record's memory.
  void StealFieldsOf(FieldRecord& other) noexcept;
  void DestroyFields() noexcept;

  Nodes<FieldValue> values_;
  Nodes<FieldList> lists_;
  // The entries of the known fields that exist, by id; null for the others.
  KnownIndex<FieldValue> knownValues_{};
  KnownIndex<FieldList> knownLists_{};
};

}  // namespace kelda

#endif  // KELDA_MODEL_FIELD_RECORD_H_
