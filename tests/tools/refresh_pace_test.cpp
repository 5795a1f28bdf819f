#include "tools/refresh_pace.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "pc98/machine_clock.hpp"

namespace lumo3d::tools {
namespace {

using Clock = RefreshPace::Clock;
using std::chrono::nanoseconds;
constexpr nanoseconds period{pc98::machine_time::refresh_period};

// Each step asks for a refresh at a time (in refresh periods after the start, as a fraction)
// and expects it due at a time in the same measure.
struct Step {
    std::uint64_t refresh;
    double asked;
    double due;
};

Clock::time_point at(Clock::time_point start, double periods) {
    return start + std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double, std::nano>(periods * static_cast<double>(period.count())));
}

TEST(RefreshPace, RefreshesFollowAPeriodApartAndThePaceStartsAgainWhenTheyDoNot) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a period apart from the first, however early asked",
         {{10, 0, 0}, {11, 0.1, 1}, {12, 1.2, 2}, {13, 2.9, 3}, {14, 3.0, 4}}},
        {"a refresh a little late is due at once, and the next ones keep the first one's pace",
         {{0, 0, 0}, {1, 3.5, 1}, {2, 3.6, 2}, {3, 3.7, 3}, {4, 3.8, 4}}},
        {"a host far behind starts again from where it is", {{0, 0, 0}, {1, 6.0, 6.0}, {2, 6.5, 7.0}, {3, 7.1, 8.0}}},
        {"refreshes let pass unshown start the pace again", {{0, 0, 0}, {1, 0.5, 1}, {30, 1.5, 1.5}, {31, 1.6, 2.5}}},
        {"another machine's refreshes, lower, start it again too", {{500, 0, 0}, {501, 0.2, 1}, {7, 1.3, 1.3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefreshPace pace;
        const Clock::time_point start = Clock::now();
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.refresh);
            const Clock::time_point due = pace.due(step.refresh, at(start, step.asked));
            const double periods =
                std::chrono::duration<double, std::nano>(due - start).count() / static_cast<double>(period.count());
            EXPECT_NEAR(periods, step.due, 1e-6);
        }
    }
}

// A wait cut short at refresh 2 (a key came): the next refresh, whatever its number, is due when
// refresh 2 was, and the pace goes on from there.
TEST(RefreshPace, TheRefreshAfterOneCutShortIsDueWhenThatOneWas) {
    for (const std::uint64_t next : {3u, 7u}) {
        SCOPED_TRACE(next);
        RefreshPace pace;
        const Clock::time_point start = Clock::now();
        pace.due(0, start);
        pace.due(1, at(start, 0.9));
        EXPECT_EQ(pace.due(2, at(start, 1.2)), at(start, 2));
        pace.cut_short();
        EXPECT_EQ(pace.due(next, at(start, 1.5)), at(start, 2));
        EXPECT_EQ(pace.due(next + 1, at(start, 2.1)), at(start, 3));
    }
}

// Whole periods add up without drift: the thousandth refresh is due a thousand periods on.
TEST(RefreshPace, ManyRefreshesKeepTheMachinesPeriodExactly) {
    RefreshPace pace;
    const Clock::time_point start = Clock::now();
    Clock::time_point due = pace.due(0, start);
    for (std::uint64_t r = 1; r <= 1000; ++r) {
        due = pace.due(r, due);
    }
    EXPECT_EQ(due - start, std::chrono::duration_cast<Clock::duration>(period * 1000));
}

}  // namespace
}  // namespace lumo3d::tools
