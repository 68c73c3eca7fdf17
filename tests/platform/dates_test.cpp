/*
 * Checks that dates, held as seconds since 1970, are written and parsed by pattern: in GMT unless
 * a zone is given, in the machine's zone on request, and from several threads through one
 * formatter. Parsing has to use up the whole text, and a formatter with a bad pattern or zone
 * answers with empty results. The zone test changes TZ for the whole process and puts it back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/Dates.h"

using namespace platform;

namespace {
// 2024-02-29 13:05:09.250 UTC
constexpr double kLeapDay = 1709211909.25;
}  // namespace

TEST(Dates, FormatsFixedPatternsInGmt) {
    struct Case { const char* pattern; const char* text; };
    const Case cases[] = {
        {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "2024-02-29T13:05:09Z"},
        {"yyyy-MM-dd HH:mm:ss", "2024-02-29 13:05:09"},
        {"yyyy-MM-dd hh:mm:ss", "2024-02-29 01:05:09"},
        {"dd MMM yyyy", "29 Feb 2024"},
        {"yyyy/MM/dd HH:mm:ss:SSS", "2024/02/29 13:05:09:250"},
        {"MM/dd/yyyy", "02/29/2024"},
        {"dd.MM.yy HH:mm:ss", "29.02.24 13:05:09"},
        {"EEE, d MMM yyyy HH:mm:ss zzz", "Thu, 29 Feb 2024 13:05:09 GMT"},
        {"yyyy-MM-dd HH:mm:ss Z", "2024-02-29 13:05:09 +0000"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatDate(kLeapDay, c.pattern), c.text) << c.pattern;
    // 13:05:09 in GMT less seven hours is 06:05:09, and the offset is written in place of the Z.
    EXPECT_EQ(DateFormatter("yyyy-MM-dd'T'HH:mm:ssZZZZZ", "GMT-07:00").stringFromDate(kLeapDay), "2024-02-29T06:05:09-07:00");
}

TEST(Dates, ParsesStrictlyAndWhole) {
    // An empty when marks a text that must be refused. Where seven hours are added, 13:05:09 at
    // -07:00 is 20:05:09 in GMT.
    struct Case { const char* text; const char* pattern; std::optional<double> when; };
    const Case cases[] = {
        {"2024-02-29T13:05:09Z", "yyyy-MM-dd'T'HH:mm:ssZZZZZ", 1709211909},
        {"2024-02-29T06:05:09-07:00", "yyyy-MM-dd'T'HH:mm:ssZZZZZ", 1709211909},
        {"2024-02-29 13:05:09", "yyyy-MM-dd HH:mm:ss", 1709211909},
        {"2024-02-29 13:05:09 -07:00", "yyyy-MM-dd HH:mm:ss Z", 1709211909 + 7 * 3600},
        {"29 Feb 2024", "dd MMM yyyy", 1709164800},
        {"Thu, 29 Feb 2024 13:05:09 GMT", "EEE, d MMM yyyy HH:mm:ss zzz", 1709211909},
        {"2024-01-31  08:30", "yyyy-MM-dd  HH:mm", 1706689800},
        {"2024-02-30 10:00:00", "yyyy-MM-dd HH:mm:ss", std::nullopt},   // no such day
        {"2024-02-29 13:05:09 tail", "yyyy-MM-dd HH:mm:ss", std::nullopt},
        {"2024-02-29", "yyyy-MM-dd HH:mm:ss", std::nullopt},
        {"", "yyyy-MM-dd", std::nullopt},
        {"yesterday", "yyyy-MM-dd", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseDate(c.text, c.pattern), c.when) << c.text << " / " << c.pattern;
}

TEST(Dates, LocalZoneFollowsTheMachine) {
    const char* saved = std::getenv("TZ");
    // Copied, because the pointer from getenv may no longer be valid once setenv has changed TZ.
    std::string keep = saved ? saved : "";
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    // The local formatter agrees with the C library's view of the zone, read when it is made.
    DateFormatter local("yyyy-MM-dd HH:mm", kTimeZoneLocal);
    ASSERT_TRUE(local.isValid());
    time_t t = static_cast<time_t>(kLeapDay);
    struct tm tm {};
    localtime_r(&t, &tm);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M", &tm);
    EXPECT_EQ(local.stringFromDate(kLeapDay), expected);
    // The pattern has no seconds, so parsing gives the start of the minute: the integer division
    // takes 1709211909 down to 1709211900.
    EXPECT_EQ(local.dateFromString(expected), static_cast<double>(static_cast<long long>(kLeapDay) / 60 * 60));
    if (saved) ::setenv("TZ", keep.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
}

TEST(Dates, BadPatternsAndZonesAreReported) {
    DateFormatter badZone("yyyy", "Mars/Olympus_Mons");
    EXPECT_FALSE(badZone.isValid());
    ASSERT_TRUE(badZone.error());
    EXPECT_NE(badZone.error()->localizedDescription().find("Mars"), std::string::npos);
    // A formatter that isn't valid stays callable: formatting gives an empty text and parsing
    // gives nothing.
    EXPECT_EQ(badZone.stringFromDate(0), "");
    EXPECT_EQ(badZone.dateFromString("2024"), std::nullopt);
    DateFormatter badPattern("yyyy-MM-dd jj");
    EXPECT_FALSE(badPattern.isValid());
}

TEST(Dates, OneFormatterServesSeveralThreads) {
    DateFormatter f("yyyy-MM-dd HH:mm:ss");
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Each thread works on a day of its own, so a result mixed up between threads
                // would differ from when.
                double when = 1700000000.0 + t * 86400 + i;
                if (f.dateFromString(f.stringFromDate(when)) != when) ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, 0);
    double now = currentTime();
    EXPECT_GT(now, 1700000000.0);
    EXPECT_LT(now, 4102444800.0);
}
