/*
 * Table-driven check of DecideClose, which is given a callable reporting whether an order is at
 * the supplier. Each case supplies that callable's answer, or the exception it throws, together
 * with the expected step and whether an error text must be set. An answer of false leads to Ask
 * and true to OrderAtSupplier, both without an error. Three connection-related database errors
 * still lead to Ask but carry an error. Any other database error or non-database exception leads
 * to Refuse with an error.
 */
#include "app/CloseQuery.h"
#include "db/DbError.h"

#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>

using namespace app;

namespace {

struct CloseCase {
    const char* name;
    // Called by DecideClose. It either answers or throws, the throw standing for a failed lookup.
    std::function<bool()> atSupplier;
    CloseStep step;
    bool errorShown;
};

// gtest calls this to print a failing case by its name instead of dumping its bytes.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseQueryTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseQueryTest, Decides) {
    const CloseCase& c = GetParam();
    const CloseDecision decision = DecideClose(c.atSupplier);
    EXPECT_EQ(decision.step, c.step);
    EXPECT_EQ(!decision.error.isEmpty(), c.errorShown);
}

// Passed as the third DbError argument; the cases fix which of these codes still lead to Ask and
// which lead to Refuse.
const long NetworkError = 335544721L;
const long LostConnection = 335544741L;
const long NoAttachment = 335544324L;
const long TableUnknown = 335544580L;
const long Deadlock = 335544336L;

INSTANTIATE_TEST_SUITE_P(
    Cases, CloseQueryTest,
    ::testing::Values(
        CloseCase{"NoOrderAsks", [] { return false; }, CloseStep::Ask, false},
        CloseCase{"OrderAtSupplierRefuses", [] { return true; }, CloseStep::OrderAtSupplier, false},
        CloseCase{"NetworkErrorAsksAnyway",
                  []() -> bool { throw db::DbError("network", -902, NetworkError); }, CloseStep::Ask,
                  true},
        CloseCase{"LostConnectionAsksAnyway",
                  []() -> bool { throw db::DbError("lost", -902, LostConnection); },
                  CloseStep::Ask, true},
        CloseCase{"ClosedConnectionAsksAnyway",
                  []() -> bool { throw db::DbError("Database is not connected.", 0, NoAttachment); },
                  CloseStep::Ask, true},
        CloseCase{"OtherDatabaseErrorRefuses",
                  []() -> bool { throw db::DbError("Table unknown", -204, TableUnknown); },
                  CloseStep::Refuse, true},
        CloseCase{"LockConflictRefuses",
                  []() -> bool { throw db::DbError("lock conflict", -913, Deadlock); },
                  CloseStep::Refuse, true},
        CloseCase{"AnyOtherErrorRefuses", []() -> bool { throw std::runtime_error("odd"); },
                  CloseStep::Refuse, true}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

} // namespace
