#ifndef KELDA_MODES_GROUPING_RESULT_H_
#define KELDA_MODES_GROUPING_RESULT_H_

namespace kelda {

// What a mode's Process reports about one spell: grouped, declined (the
// mode groups no spell of this shape), or stopped part-way because a rule
// could not read the episode's trigger position. Only a grouped spell has
// its output fields reported. A stopped spell keeps what grouping did to it
// up to the stop.
class GroupingResult {
 public:
  static GroupingResult Grouped() { return GroupingResult(true, nullptr); }
  static GroupingResult Declined() { return GroupingResult(false, nullptr); }
  // `reason`: the static text the response reports.
  static GroupingResult Stopped(const char* reason) { return GroupingResult(false, reason); }

  bool grouped() const { return grouped_; }
  // Null unless stopped.
  const char* stopReason() const { return stopReason_; }

 private:
  GroupingResult(bool grouped, const char* stopReason)
      : grouped_(grouped), stopReason_(stopReason) {}

  bool grouped_;
  const char* stopReason_;
};

}  // namespace kelda

#endif  // KELDA_MODES_GROUPING_RESULT_H_
