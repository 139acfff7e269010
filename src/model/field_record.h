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
// a dozen fields or so, so a scan costs less than keeping them ordered; a
// record with many more indexes its names, so a request of many members
// costs no more than it did in order. AllValues and AllLists give the name
// order.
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

  const FieldValue* FindValue(FieldId id) const { return values_.known[Slot(id)]; }
  const FieldList* FindList(FieldId id) const { return lists_.known[Slot(id)]; }
  FieldValue& TakeValue(FieldId id);
  FieldList& TakeList(FieldId id);
  void SetValue(FieldId id, std::string_view value);
  void AppendToList(FieldId id, std::string_view value) { TakeList(id).emplace_back(value); }

  void SetValue(std::string_view name, std::string_view value);
  void SetList(std::string_view name, const std::vector<std::string>& list);
  void AppendToList(std::string_view name, std::string_view value);

  size_t valueCount() const { return values_.nodes.size(); }
  // Copies of every field in name order, for dumps and comparisons; in the
  // record's memory.
  ValueMap AllValues() const;
  ListMap AllLists() const;

 private:
  // One field. A known name points into the static table; any other is
  // held in `ownName`.
  template <typename Content>
  struct Node {
    template <typename... Initial>
    Node(std::string_view fieldName, bool nameOwned, const allocator_type& allocator,
         const Initial&... initial)
        : name(fieldName), ownsName(nameOwned), content(initial..., allocator) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node() = default;

    std::string_view name;  // the static table's, or bytes of the record's memory
    bool ownsName;
    Content content;
  };
  // The fields of one kind, single or list.
  template <typename Content>
  struct Fields {
    explicit Fields(const allocator_type& allocator) : nodes(allocator) {}

    std::pmr::vector<Node<Content>*> nodes;  // in order of creation
    // The known fields that exist, by id; null for the others.
    std::array<Content*, kFieldIdCount> known{};
    // Every other name, once there are too many to compare one by one.
    std::pmr::map<std::string_view, Content*, std::less<>>* names = nullptr;
  };

  static size_t Slot(FieldId id) { return static_cast<size_t>(id); }

  // A new field at the end of `fields`, made from `initial` (empty without).
  template <typename Content, typename... Initial>
  static Content& NewNode(Fields<Content>& fields, std::string_view name, bool known,
                          const Initial&... initial);
  template <typename Content>
  static void IndexNames(Fields<Content>& fields);
  template <typename Content>
  static Content& Insert(Fields<Content>& fields, FieldId id);
  template <typename Content>
  static Content& FindOrInsert(Fields<Content>& fields, std::string_view name);
  template <typename Content>
  static Content* FindUnknown(const Fields<Content>& fields, std::string_view name);
  template <typename Content>
  static const Content* Find(const Fields<Content>& fields, std::string_view name);
  template <typename Content>
  static void CopyNodes(const Fields<Content>& from, Fields<Content>& to);
  template <typename Content>
  static void Steal(Fields<Content>& from, Fields<Content>& to) noexcept;
  template <typename Content>
  static void Destroy(Fields<Content>& fields) noexcept;
  template <typename Map, typename Content>
  Map Ordered(const Fields<Content>& fields) const;

  // Fields of `other` copied into this record's memory, after its own.
  void CopyFieldsOf(const FieldRecord& other);
  // Takes `other`'s fields, which are in this record's memory.
  void StealFieldsOf(FieldRecord& other) noexcept;
  void DestroyFields() noexcept;

  Fields<FieldValue> values_;
  Fields<FieldList> lists_;
};

}  // namespace kelda

#endif  // KELDA_MODEL_FIELD_RECORD_H_
