#include "validation/episode_validator.h"

namespace kelda {

// Placeholder until validation exists.
bool EpisodeValidator::AddRule(const std::string& fieldName, const std::string& listName,
                               bool allowBlank) {
  (void)fieldName;
  (void)listName;
  (void)allowBlank;
  return false;
}

bool EpisodeValidator::Validate(FieldRecord& episode) const {
  (void)episode;
  return true;
}

}  // namespace kelda
