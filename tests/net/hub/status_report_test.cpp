/*
 * Converts a WorldStatus into the LocationReport for the local pager and back, comparing whole
 * structures in both directions. The fields of the status hold different values, so two that were
 * swapped would show up. Two integers do not survive the trip, so the result is compared with an
 * adjusted copy.
 */
#include <gmock/gmock.h>

#include "net/hub/hub_link.h"
#include "net/hub/pagers/hub_proxy_pager.h"
#include "net/pager_proxy/proxy_messages.h"

namespace orvak {
namespace {

TEST(WorldStatusReports, CarryEveryFieldToTheLocalPagerAndBack) {
    // Two values test the change of type: -1 becomes 0xFFFFFFFF in n1, and of 0x10B the field b2
    // keeps the low byte, 0x0B.
    const WorldStatus status{.worldUrl = "url",
                             .statusText2 = "t2",
                             .worldName = "name",
                             .statusText4 = "t4",
                             .statusText5 = "t5",
                             .statusText6 = "t6",
                             .statusValue7 = -1,
                             .statusValue8 = 8,
                             .worldId = 9,
                             .statusValue10 = 10,
                             .statusValue11 = 0x10B,
                             .openedUrl = "opened",
                             .statusValue13 = 13,
                             .statusValue14 = 14,
                             .statusValue15 = 15,
                             .statusText16 = "t16",
                             .statusValue17 = 17,
                             .statusValue18 = 18};
    // The 2 passed here ends up in b1. The 10 in statusValue10 has no place in the report, and b3
    // is 1 although no field of the status holds that value.
    const LocationReport report = ToLocationReport(status, 2);
    const LocationReport expected{.t1 = "url",
                                  .t2 = "t2",
                                  .t3 = "name",
                                  .t4 = "t4",
                                  .t5 = "t5",
                                  .t6 = "t6",
                                  .b1 = 2,
                                  .b2 = 0x0B,
                                  .n1 = 0xFFFFFFFF,
                                  .n2 = 8,
                                  .n3 = 9,
                                  .t7 = "opened",
                                  .n4 = 13,
                                  .n5 = 14,
                                  .n6 = 15,
                                  .t8 = "t16",
                                  .n7 = 17,
                                  .n8 = 18,
                                  .b3 = 1};
    EXPECT_EQ(report, expected);

    // Apart from the two fields below, everything must return as it was, including the -1 that
    // travelled as 0xFFFFFFFF.
    WorldStatus back = status;
    back.statusValue10 = 2;     // The pager keeps the location there.
    back.statusValue11 = 0x0B;  // A byte on the wire.
    EXPECT_EQ(FromLocationReport(report), back);
}

}  // namespace
}  // namespace orvak
