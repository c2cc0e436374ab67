/*
 * Checks the rule that hash containers depend on: values that compare equal must hash equal. Two
 * local record types delegate their hash() to hashValues, one over a mix of Qt, standard and JSON
 * members, the other over no members at all. The tests build equal values by different routes,
 * such as reversed insertion or another number type, and compare the hashes.
 */
#include "app/core/value_hash.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

using namespace corvane;
using nlohmann::json;

namespace {

struct Shot final {
    QString title;
    QList<int> order;
    QSet<QString> tags;
    std::unordered_map<std::string, int> counts;
    std::optional<double> score;
    json extra;

    bool operator==(const Shot&) const = default;
    // Lists the same six members that the defaulted equality compares. A member hashed but not
    // compared would let equal records hash apart.
    std::size_t hash() const { return hashValues(title, order, tags, counts, score, extra); }
};

// A record whose equality list is empty: all of its values are equal.
struct Marker final {
    // Exists only so two markers can differ in content while still being equal.
    int ignored = 0;
    bool operator==(const Marker&) const { return true; }
    std::size_t hash() const { return hashValues(); }
};

}  // namespace

TEST(ValueHash, EqualRecordsHashAlikeWhateverOrderTheirSetsAndMapsWereFilledIn) {
    Shot a{.title = QStringLiteral("开场"), .order = {1, 2, 3}, .score = 2.5, .extra = json::object()};
    Shot b = a;
    for (const char* tag : {"night", "rain", "city", "close-up"}) a.tags.insert(QString::fromUtf8(tag));
    // Inserts the same four tags in reverse. The copy was taken before a received its tags, so
    // both sets are filled separately.
    for (const char* tag : {"close-up", "city", "rain", "night"}) b.tags.insert(QString::fromUtf8(tag));
    std::unordered_map<std::string, int> small;
    // Starting with 1024 buckets and filling from 49 down gives this map a different layout from
    // the small one, so the two may iterate differently. The hash has to combine entries without
    // depending on that order.
    std::unordered_map<std::string, int> large(1024);
    for (int i = 0; i < 50; ++i) small.emplace("k" + std::to_string(i), i);
    for (int i = 49; i >= 0; --i) large.emplace("k" + std::to_string(i), i);
    a.counts = small;
    b.counts = large;
    a.extra = R"({"b":1,"a":[3,2.0]})"_json;
    b.extra = R"({"a":[3.0,2],"b":1.0})"_json;  // nlohmann: 3 == 3.0

    // Asserted first, since the hash comparison proves nothing unless the records are equal.
    ASSERT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // Both containers need the hash and the equality together: with unequal hashes the second
    // record could stay as a duplicate and the size would be 2.
    EXPECT_EQ(QSet<Shot>({a, b}).size(), 1);
    EXPECT_EQ((std::unordered_set<Shot>{a, b}.size()), 1u);

    Shot reordered = a;
    // A list is ordered data, unlike the set and the map, so the same three numbers reversed must
    // change both equality and hash.
    reordered.order = {3, 2, 1};
    EXPECT_NE(a, reordered);
    EXPECT_NE(a.hash(), reordered.hash());
    Shot unscored = a;
    unscored.score.reset();
    EXPECT_NE(a.hash(), unscored.hash());
}

TEST(ValueHash, NumbersHashByValueAndEmptyListsMakeAllValuesEqual) {
    EXPECT_EQ(hashValue(3), hashValue(3.0));
    // The two zeros compare equal but differ in their sign bit, so hashing the raw bytes would
    // split them.
    EXPECT_EQ(hashValue(0.0), hashValue(-0.0));
    EXPECT_EQ(hashValue(json(3)), hashValue(json(3.0)));
    // nlohmann stores 7u and 7 as different number types that compare equal, so the stored type
    // must not enter the hash.
    EXPECT_EQ(hashValue(json(7u)), hashValue(json(7)));
    EXPECT_NE(hashValue(json(3)), hashValue(json("3")));
    EXPECT_EQ(hashValue(std::map<int, QString>{{1, QStringLiteral("a")}, {2, QStringLiteral("b")}}),
              hashValue(QMap<int, QString>{{2, QStringLiteral("b")}, {1, QStringLiteral("a")}}));

    EXPECT_EQ(Marker{1}, Marker{2});
    EXPECT_EQ(Marker{1}.hash(), Marker{2}.hash());
    EXPECT_EQ(hashValues(QList<int>{}), hashValues(QList<int>{}));
}
