// The field table of each host file: the kit's own, from its layout headers,
// so the tool and the kit cannot drift apart.
#include "kit/base/node_images.h"
#include "kit/output/bbs_stats.h"
#include "kit/output/conference.h"
#include "tools/records/records.h"

namespace records {
namespace {

template <size_t N>
constexpr size_t CountOf(const Field (&)[N]) {
  return N;
}

}  // namespace

const FieldTable kNodeRecordFields = {"PCEDOOR.DA<n>, the caller now on line", NodeRecordLayout::kSize,
                                      NodeRecordLayout::kFields, CountOf(NodeRecordLayout::kFields)};
const FieldTable kNodeConfigFields = {"EXPRESS.CF<n>, the node's configuration", NodeConfigLayout::kSize,
                                      NodeConfigLayout::kFields, CountOf(NodeConfigLayout::kFields)};
const FieldTable kConferenceFields = {"CONFER.CFG, one record per conference", ConferenceLayout::kSize,
                                      ConferenceLayout::kFields, CountOf(ConferenceLayout::kFields)};
const FieldTable kBbsStatsFields = {"BBS.DAT, the board's call counts", BbsStatsLayout::kSize,
                                    BbsStatsLayout::kFields, CountOf(BbsStatsLayout::kFields)};

}  // namespace records
