/*
 * Expands the header's table into one constant array of member descriptors, hands that array out
 * with its length, and walks it to empty the text members of a given configuration.
 */
#include "data/schedule/ScheduleConfig.h"

#include <iterator>

namespace {

using K = TScheduleMemberKind;
// The table's kind column holds bare letters, which resolve to these constants when the rows are
// expanded.
constexpr K S = K::S, N = K::N, D = K::D, B = K::B, F = K::F, M = K::M, R = K::R, Z = K::Z;

#define KESTRO_CONFIG_ROW(member, field, kind, noted, noteName) \
  {&TScheduleConfig::member, #member, field, kind, noted, noteName},
const TScheduleConfigMember kMembers[] = {KESTRO_SCHEDULE_CONFIG_MEMBERS(KESTRO_CONFIG_ROW)};
#undef KESTRO_CONFIG_ROW

}  // namespace

const TScheduleConfigMember* ScheduleConfigMembers(int& count) {
  count = static_cast<int>(std::size(kMembers));
  return kMembers;
}

void ClearScheduleConfigNames(TScheduleConfig& config) {
  for (const TScheduleConfigMember& m : kMembers) (config.*m.Member).clear();
}
