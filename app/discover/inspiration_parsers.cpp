/*
 * Turns the decoded JSON of the inspiration endpoints into the app's records, checking the type
 * and range of the fields it reads. Small readers take one field each and raise
 * WorkbenchDataException on a bad value; the parse functions are built from them, so the first bad
 * field abandons the whole record and a half-filled one never reaches the caller. Feed items pass
 * through the work key decoder as well, which ties their id and source together. No state is kept
 * between calls, so the functions can run in any order.
 */
#include "app/discover/inspiration_parsers.h"

#include "app/core/app_error.h"
#include "app/core/json_validators.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

namespace corvane {
namespace {

using nlohmann::json;

// The size is passed along because a string_view need not end in a zero byte.
QString keyText(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

// The ending carries its own leading space: failField("id", " must be a positive int") gives
// "Inspiration field id must be a positive int". Because it never returns, callers may read an
// optional right after the check, and firstPresentString can end without a return.
[[noreturn]] void failField(std::string_view key, const char* ending) {
    throw WorkbenchDataException(QStringLiteral("Inspiration field ") + keyText(key) + QLatin1String(ending));
}

[[noreturn]] void fail(const char* message) { throw WorkbenchDataException(QString::fromLatin1(message)); }

// Tells a present key holding null from an absent one, the distinction firstPresentString rests
// on.
bool has(const json& object, std::string_view key) { return object.is_object() && object.contains(key); }

// Whole numbers only: an optional '-' and digits, nothing around them.
std::optional<qint64> parseIntegerText(const std::string& text) {
    qint64 number = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, number);
    // from_chars stops at the first character it can't use, so "12a" leaves ptr short of the end
    // and is refused, and a number too large for qint64 sets error. Leading zeros do pass: "007"
    // gives 7.
    if (text.empty() || error != std::errc() || ptr != end) return std::nullopt;
    return number;
}

qint64 positiveInt(const json& object, std::string_view key) {
    const auto number = jsonExactInt(jsonFieldOrNull(object, key));
    // The empty optional is tested first, since reading it in the comparison would be undefined.
    if (!number || *number <= 0) failField(key, " must be a positive int");
    return *number;
}

qint64 nonNegativeInt(const json& object, std::string_view key) {
    const auto number = jsonExactInt(jsonFieldOrNull(object, key));
    if (!number || *number < 0) failField(key, " must be a non-negative int");
    return *number;
}

// Null gives nullopt, while 0 is kept as a real value. A value of the wrong type or below 0 still
// raises, so a malformed field isn't mistaken for an omitted one.
std::optional<qint64> optionalNonNegativeInt(const json& object, std::string_view key) {
    const auto& value = jsonFieldOrNull(object, key);
    if (value.is_null()) return std::nullopt;
    const auto number = jsonExactInt(value);
    if (!number || *number < 0) failField(key, " must be a non-negative int");
    return number;
}

// Only the type is checked; an empty string passes, and callers that need text must test for it,
// as parseInspirationPlayToken does.
QString string(const json& object, std::string_view key) {
    const auto& value = jsonFieldOrNull(object, key);
    if (!value.is_string()) failField(key, " must be a string");
    return QString::fromStdString(value.get_ref<const std::string&>());
}

// Null becomes an empty QString, so afterwards it can't be told from an empty string by isEmpty().
// Numbers and other types still raise.
QString optionalString(const json& object, std::string_view key) {
    const auto& value = jsonFieldOrNull(object, key);
    if (value.is_null()) return {};
    if (!value.is_string()) failField(key, " must be a string");
    return QString::fromStdString(value.get_ref<const std::string&>());
}

// Accepts three spellings of the same moment: 1700000000, 1700000000.0 and "1700000000". A
// fraction such as 1.5 leaves seconds unset, as does the text "1.5", and both then fail at the
// last check, which also refuses negative integers and negative text.
qint64 unixSeconds(const json& object, std::string_view key) {
    const auto& value = jsonFieldOrNull(object, key);
    std::optional<qint64> seconds;
    if (value.is_number_integer()) {
        seconds = jsonExactInt(value);
    } else if (value.is_number_float()) {
        const double number = value.get<double>();
        // Exact powers of two as bounds, so the comparison itself is exact.
        if (std::isfinite(number) && std::trunc(number) == number && number >= 0 && number < 9223372036854775808.0) {
            // The cast is exact here because the value is whole and below 2^63; converting a
            // larger double to qint64 would be undefined behaviour.
            seconds = qint64(number);
        }
    } else if (value.is_string()) {
        seconds = parseIntegerText(value.get_ref<const std::string&>());
    }
    if (!seconds || *seconds < 0) failField(key, " must be Unix seconds");
    return *seconds;
}

// The first key that is present decides; with none present the first key is named.
QString firstPresentString(const json& object, std::initializer_list<std::string_view> keys) {
    for (const auto key : keys) {
        if (has(object, key)) return string(object, key);
    }
    failField(*keys.begin(), " must be a string");
}

// The first key with a value decides; with none the text is empty.
QString firstNonNullString(const json& object, std::initializer_list<std::string_view> keys) {
    for (const auto key : keys) {
        if (!jsonFieldOrNull(object, key).is_null()) return string(object, key);
    }
    return {};
}

// Built from the episode's own number, not from its position in the list.
QString episodeLabel(qint64 number) { return QStringLiteral("第") + QString::number(number) + QStringLiteral("集"); }

// Keeps the order of the episodes, so label i belongs to episode i.
QStringList labelsOf(const QList<InspirationEpisode>& episodes) {
    QStringList labels;
    labels.reserve(episodes.size());
    for (const auto& episode : episodes) labels.append(episode.label);
    return labels;
}

// The feed's sourceType uses other words than the work key: "platform_upload" goes with the key
// prefix "official", "user_publish" with "user". An unknown word gives nullopt, which the feed
// parser turns into a failure.
std::optional<InspirationSource> sourceOfType(const QString& sourceType) {
    if (sourceType == QLatin1String("platform_upload")) return InspirationSource::official;
    if (sourceType == QLatin1String("user_publish")) return InspirationSource::userPublish;
    return std::nullopt;
}

// Width and height stay unset for these episodes, and the duration is already in milliseconds. The
// video URL ends up empty when both of its keys are null.
InspirationEpisode parseUserEpisode(const json& value) {
    if (!value.is_object()) fail("Inspiration detail episode must be an object");
    InspirationEpisode episode;
    episode.episodeId = positiveInt(value, "id");
    episode.episodeNumber = positiveInt(value, "episode_no");
    episode.label = episodeLabel(episode.episodeNumber);
    episode.videoUrl = firstNonNullString(value, {"video_url", "video"});
    episode.coverUrl = optionalString(value, "cover_url");
    episode.durationMs = nonNegativeInt(value, "duration_ms");
    return episode;
}

InspirationEpisode parseOfficialEpisode(const json& value) {
    if (!value.is_object()) fail("Official inspiration episode must be an object");
    InspirationEpisode episode;
    episode.episodeNumber = positiveInt(value, "episodeNumber");
    episode.label = episodeLabel(episode.episodeNumber);
    // Official durations arrive in seconds and are scaled so that both kinds of episode share one
    // unit: 90 becomes 90000 ms.
    episode.durationMs = nonNegativeInt(value, "durationSeconds") * 1000;
    episode.episodeId = positiveInt(value, "episodeId");
    episode.width = nonNegativeInt(value, "width");
    episode.height = nonNegativeInt(value, "height");
    return episode;
}

}  // namespace

std::optional<InspirationWorkRef> decodeInspirationWorkKey(const QString& key) {
    const QStringList parts = key.split(u':');
    // split keeps empty parts, so "user:::7" has four and is accepted, while "user:7" has two and
    // is not. The two middle parts are not looked at: "official:a:b:42" gives official and 42.
    if (parts.size() != 4) return std::nullopt;
    InspirationSource source;
    if (parts.front() == QLatin1String("official")) {
        source = InspirationSource::official;
    } else if (parts.front() == QLatin1String("user")) {
        source = InspirationSource::userPublish;
    } else {
        return std::nullopt;
    }
    const auto id = parseIntegerText(parts.back().toStdString());
    if (!id || *id <= 0) return std::nullopt;
    return InspirationWorkRef{.source = source, .id = *id};
}

std::optional<qint64> canonicalPositiveId(const QString& text) {
    const auto id = parseIntegerText(text.toStdString());
    // Printing the number back and comparing is what rejects "007", which parseIntegerText alone
    // would read as 7.
    if (!id || *id <= 0 || QString::number(*id) != text) return std::nullopt;
    return id;
}

// Fills the summary fields only: episodes, labels and character images stay empty, and forkable
// keeps its default of true.
InspirationWork parseInspirationFeedItem(const json& item) {
    InspirationWork work;
    const qint64 id = positiveInt(item, "id");
    work.id = QString::number(id);
    const auto source = sourceOfType(string(item, "sourceType"));
    const auto keyRef = decodeInspirationWorkKey(string(item, "workKey"));
    // The id, sourceType and workKey must describe the same work. With id 42 and "user_publish",
    // the key "user:a:b:42" passes, while "official:a:b:42" or "user:a:b:41" fails. The tests for
    // empty optionals come first because the later ones dereference them.
    if (!source || !keyRef || keyRef->source != *source || keyRef->id != id) {
        fail("Inspiration work reference is invalid");
    }
    work.ref = *keyRef;
    work.title = string(item, "title");
    work.storyName = work.title;
    work.creatorName = string(item, "creator_name");
    work.creatorAvatarUrl = optionalString(item, "creator_avatar");
    work.coverUrl = string(item, "cover_url");
    work.description = string(item, "description");
    work.dramaType = string(item, "drama_type");
    work.viewCount = nonNegativeInt(item, "view_count");
    work.forkCount = nonNegativeInt(item, "fork_count");
    work.publishedAt = unixSeconds(item, "published_at");
    const auto pinned = jsonExactInt(jsonFieldOrNull(item, "isPinned"));
    // The flag is read as an integer that must be 0 or 1; 2 raises instead of counting as true.
    // pinOrder is read on its own and isn't checked against the flag.
    if (!pinned || (*pinned != 0 && *pinned != 1)) fail("Inspiration field isPinned has an invalid value");
    work.isPinned = *pinned == 1;
    work.pinOrder = optionalNonNegativeInt(item, "pinOrder");
    work.episodeCount = nonNegativeInt(item, "episodeCount");
    work.totalDurationSeconds = nonNegativeInt(item, "totalDurationSeconds");
    work.usageCount = nonNegativeInt(item, "usageCount");
    return work;
}

// Reads the detail of a user-published work. episodeCount, totalDurationSeconds and usageCount
// stay 0 here even when episodes is filled.
InspirationWork parseInspirationUserDetail(const json& data) {
    const auto& creator = jsonFieldOrNull(data, "creator");
    if (!creator.is_object()) fail("Inspiration detail creator must be an object");
    const auto& episodes = jsonFieldOrNull(data, "episodes");
    if (!episodes.is_array()) fail("Inspiration detail episodes must be a list");

    InspirationWork work;
    for (const auto& episode : episodes) work.episodes.append(parseUserEpisode(episode));

    const auto& characters = jsonFieldOrNull(data, "characters");
    // The character list may be null, unlike the episode list, which has to be an array.
    if (!characters.is_null()) {
        if (!characters.is_array()) fail("Inspiration detail characters must be a list");
        for (const auto& character : characters) {
            if (!character.is_object()) fail("Inspiration detail character must be an object");
            const QString url = firstNonNullString(character, {"image_url", "reference_url"});
            // A character with no picture is skipped, so positions in characterImageUrls need not
            // match positions in the JSON list.
            if (!url.isEmpty()) work.characterImageUrls.append(url);
        }
    }

    const qint64 id = positiveInt(data, "id");
    work.id = QString::number(id);
    work.ref = {.source = InspirationSource::userPublish, .id = id};
    // The two names fall back in opposite directions: with only story_name "S" in the object, both
    // become "S". The title goes by presence and the story name by non-null value, so a null
    // story_name falls back to title, but a null title raises.
    work.title = firstPresentString(data, {"title", "story_name"});
    work.storyName = firstNonNullString(data, {"story_name", "title"});
    work.creatorName = string(creator, "name");
    work.creatorAvatarUrl = optionalString(creator, "avatar");
    work.coverUrl = firstNonNullString(data, {"cover_url", "poster"});
    work.description = firstPresentString(data, {"description", "desc"});
    work.dramaType = firstPresentString(data, {"drama_type", "type"});
    work.viewCount = nonNegativeInt(data, "view_count");
    work.forkCount = nonNegativeInt(data, "fork_count");
    work.episodeLabels = labelsOf(work.episodes);
    work.publishedAt = unixSeconds(data, "published_at");
    work.date = optionalString(data, "date");
    work.isPinned = false;
    work.forkable = true;
    return work;
}

// Reads the detail of an official work. Avatar, drama type and character images stay empty, and
// the episode total is taken from its own field without being compared with the list.
InspirationWork parseInspirationOfficialDetail(const json& data) {
    InspirationWork work;
    const qint64 id = positiveInt(data, "id");
    work.id = QString::number(id);
    work.ref = {.source = InspirationSource::official, .id = id};
    const auto& episodes = jsonFieldOrNull(data, "episodes");
    if (!episodes.is_array()) fail("Official inspiration episodes must be a list");
    for (const auto& episode : episodes) work.episodes.append(parseOfficialEpisode(episode));

    work.title = string(data, "title");
    work.storyName = work.title;
    work.creatorName = string(data, "authorName");
    work.coverUrl = string(data, "coverUrl");
    work.description = string(data, "description");
    work.viewCount = nonNegativeInt(data, "viewCount");
    work.forkCount = nonNegativeInt(data, "forkCount");
    work.episodeLabels = labelsOf(work.episodes);
    work.publishedAt = unixSeconds(data, "publishedAt");
    work.episodeCount = nonNegativeInt(data, "totalEpisodeCount");
    work.totalDurationSeconds = nonNegativeInt(data, "totalDurationSeconds");
    const auto& forkable = jsonFieldOrNull(data, "forkable");
    // Only a JSON boolean will do; null, 1 or "true" raises.
    if (!forkable.is_boolean()) fail("Inspiration field forkable must be a bool");
    work.forkable = forkable.get<bool>();
    return work;
}

// expiresAt is only checked for form, not against the clock, so a token that has already expired
// still parses.
InspirationPlayToken parseInspirationPlayToken(const json& data) {
    InspirationPlayToken token;
    token.episodeId = positiveInt(data, "episodeId");
    token.url = string(data, "url");
    if (token.url.isEmpty()) fail("Inspiration field url must not be empty");
    token.expiresAt = unixSeconds(data, "expiresAt");
    token.durationSeconds = nonNegativeInt(data, "durationSeconds");
    token.width = optionalNonNegativeInt(data, "width");
    token.height = optionalNonNegativeInt(data, "height");
    return token;
}

InspirationForkResult parseInspirationForkResult(const json& data) {
    // Braced initializers are evaluated left to right, so a bad id is reported before a bad title
    // or step.
    return {.projectId = positiveInt(data, "id"),
            .title = string(data, "title"),
            .currentStep = positiveInt(data, "current_step")};
}

// limit and page come from the caller and are copied into the result, not read from the answer.
// One bad item fails the whole page; none are dropped silently.
InspirationPage parseInspirationPage(const json& data, qint64 limit, qint64 page) {
    const auto& list = jsonFieldOrNull(data, "list");
    if (!list.is_array()) fail("Inspiration list must be an array");
    QList<InspirationWork> items;
    for (const auto& item : list) {
        if (!item.is_object()) fail("Inspiration list item must be an object");
        items.append(parseInspirationFeedItem(item));
    }

    const auto& snapshot = jsonFieldOrNull(data, "querySnapshotId");
    // An empty snapshot id is refused like a missing one, whereas the cursor below may be null and
    // then leaves nextCursor unset.
    if (!snapshot.is_string() || snapshot.get_ref<const std::string&>().empty()) {
        failField("querySnapshotId", " must be a string");
    }
    const auto& cursor = jsonFieldOrNull(data, "nextCursor");
    if (!cursor.is_null() && !cursor.is_string()) failField("nextCursor", " must be a string");
    const auto& hasMore = jsonFieldOrNull(data, "hasMore");
    if (!hasMore.is_boolean()) failField("hasMore", " must be a bool");

    InspirationPage result;
    result.items = std::move(items);
    result.page = page;
    result.limit = limit;
    result.hasMore = hasMore.get<bool>();
    result.querySnapshotId = QString::fromStdString(snapshot.get<std::string>());
    if (cursor.is_string()) result.nextCursor = QString::fromStdString(cursor.get<std::string>());
    // With limit 12 and 20 items on page 1, the first 12 stay and hasMore becomes true even if the
    // service said false. Later pages keep everything and can hold more than limit.
    if (page == 1 && result.items.size() > limit) {
        result.items = result.items.first(limit);
        result.hasMore = true;
    }
    // Counted after the cut, so the example above gives 12.
    result.itemCount = result.items.size();
    return result;
}

// Works on a copy, leaving the caller's page as it was. itemCount isn't touched: a page of 20 cut
// to 12 still says 20.
InspirationPage trimInspirationPage(const InspirationPage& page, qint64 limit) {
    InspirationPage trimmed = page;
    if (trimmed.items.size() > limit) {
        trimmed.items = trimmed.items.first(limit);
        trimmed.hasMore = true;
    }
    trimmed.limit = limit;
    return trimmed;
}

}  // namespace corvane
