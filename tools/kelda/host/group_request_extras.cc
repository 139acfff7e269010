/*
 * Adds names to an array inside a JSON request by parsing it, editing the document and writing it
 * out again. The output is therefore compact, whatever spacing the request had, even when no name
 * was missing.
 */
#include "group_request_extras.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace kelda_tool {

std::string WithExtraEpisodeItems(const std::string& request,
                                  const std::vector<std::string>& names) {
  rapidjson::Document document;
  document.Parse(request.c_str(), request.size());
  if (document.HasParseError() || !document.IsObject()) return request;
  auto& allocator = document.GetAllocator();
  auto found = document.FindMember("ExtraEpisodeItems");
  if (found == document.MemberEnd()) {
    document.AddMember("ExtraEpisodeItems", rapidjson::Value(rapidjson::kArrayType), allocator);
    // Looked up again because AddMember may move the members, which invalidates earlier iterators.
    found = document.FindMember("ExtraEpisodeItems");
  }
  if (!found->value.IsArray()) return request;
  for (const std::string& name : names) {
    bool present = false;
    for (const auto& item : found->value.GetArray()) {
      present = present || (item.IsString() && name == item.GetString());
    }
    // The name is copied into the document's allocator. As it is added before the next name is
    // compared, a name listed twice in `names` goes in once.
    if (!present) found->value.PushBack(rapidjson::Value(name.c_str(), allocator), allocator);
  }
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  document.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace kelda_tool
