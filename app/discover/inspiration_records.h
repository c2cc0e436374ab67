#pragma once

#include "app/core/value_hash.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// Where a published work comes from: the platform's own works, or works users published.
enum class InspirationSource { official, userPublish };

QString toString(InspirationSource source);  // "InspirationSource.official"

// Identifies a published work: its source and its positive numeric id.
struct InspirationWorkRef final {
    InspirationSource source = InspirationSource::userPublish;
    qint64 id = 0;

    bool operator==(const InspirationWorkRef&) const = default;
    std::size_t hash() const { return hashValues(source, id); }
};

struct InspirationEpisode final {
    qint64 episodeId = 0;
    qint64 episodeNumber = 0;
    QString label;  // "第3集"
    QString videoUrl;
    QString coverUrl;
    qint64 durationMs = 0;
    std::optional<qint64> width;  // official works only
    std::optional<qint64> height;

    bool operator==(const InspirationEpisode&) const = default;
    std::size_t hash() const {
        return hashValues(episodeId, episodeNumber, label, videoUrl, coverUrl, durationMs, width, height);
    }
};

// One published work; feed items and both kinds of detail fill the same record.
struct InspirationWork final {
    QString id;  // the numeric id as decimal text
    InspirationWorkRef ref;
    QString title;
    QString storyName;
    QString creatorName;
    QString creatorAvatarUrl;
    QString coverUrl;
    QString description;
    QString dramaType;
    qint64 viewCount = 0;
    qint64 forkCount = 0;
    QStringList episodeLabels;
    QList<InspirationEpisode> episodes;
    QStringList characterImageUrls;
    qint64 publishedAt = 0;  // Unix seconds
    QString date;
    bool isPinned = false;
    std::optional<qint64> pinOrder;
    qint64 episodeCount = 0;
    qint64 totalDurationSeconds = 0;
    qint64 usageCount = 0;
    bool forkable = true;

    bool operator==(const InspirationWork&) const = default;
    std::size_t hash() const {
        return hashValues(id, ref, title, storyName, creatorName, creatorAvatarUrl, coverUrl, description, dramaType,
                          viewCount, forkCount, episodeLabels, episodes, characterImageUrls, publishedAt, date,
                          isPinned, pinOrder, episodeCount, totalDurationSeconds, usageCount, forkable);
    }
};

// One page of the inspiration feed.
struct InspirationPage final {
    QList<InspirationWork> items;
    qint64 itemCount = 0;  // how many items the data source kept
    qint64 page = 1;       // as asked
    qint64 limit = 1;      // as asked
    bool hasMore = false;
    QString querySnapshotId;
    std::optional<QString> nextCursor;

    bool operator==(const InspirationPage&) const = default;
    std::size_t hash() const { return hashValues(items, itemCount, page, limit, hasMore, querySnapshotId, nextCursor); }
};

// The grant to play one episode.
struct InspirationPlayToken final {
    qint64 episodeId = 0;
    QString url;
    qint64 expiresAt = 0;  // Unix seconds
    qint64 durationSeconds = 0;
    std::optional<qint64> width;
    std::optional<qint64> height;

    bool operator==(const InspirationPlayToken&) const = default;
    std::size_t hash() const { return hashValues(episodeId, url, expiresAt, durationSeconds, width, height); }
};

// The project a fork created.
struct InspirationForkResult final {
    qint64 projectId = 0;
    QString title;
    qint64 currentStep = 1;

    bool operator==(const InspirationForkResult&) const = default;
    std::size_t hash() const { return hashValues(projectId, title, currentStep); }
};

}  // namespace corvane
