#pragma once

#include "app/discover/inspiration_episode_player.h"
#include "app/discover/inspiration_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvane {

struct InspirationDetailEpisode final {
    qint64 episodeId = 0;
    QString label;  // "第3集"
    QString coverUrl;
    qint64 durationMs = 0;

    bool operator==(const InspirationDetailEpisode&) const = default;
};

// What the work detail view shows of a work; the counts are not part of it.
struct InspirationWorkDetailModel {
    QString workId;
    QString title;
    QString creatorName;
    QString coverUrl;
    QString creatorAvatarUrl;
    QString description;
    QString displayTitle;  // storyName, else title
    QString date;
    QString dramaType;
    QStringList episodeLabels;
    QList<InspirationDetailEpisode> episodes;
    QStringList characterImageUrls;
    std::function<void()> onFork;         // present only when the fork is allowed
    std::function<void()> onForkDesktop;  // the same steps, for the desktop layout
    bool isForking = false;
    InspirationPlaybackLoader loadPlaybackSource;
};

// The model of a work; the fork actions, the forking flag and the loader are the caller's.
InspirationWorkDetailModel inspirationWorkDetailModelOf(const InspirationWork& work);

inline const QString kUnknownAuthorText = QStringLiteral("未知作者");
inline const QString kUnknownDramaTypeText = QStringLiteral("未知类型");
inline const QString kNoDescriptionText = QStringLiteral("暂无简介");
inline const QString kNoDateText = QStringLiteral("--");
inline const QString kNoDurationText = QStringLiteral("--:--");

// The texts of episode i: its own label, else the work's label i, else the work's title.
QString inspirationEpisodeTitle(const InspirationWorkDetailModel& model, int index);
QString inspirationEpisodeCover(const InspirationWorkDetailModel& model, int index);
// m:ss of the episode's length rounded to whole seconds; "--:--" without an episode or length.
QString inspirationEpisodeDurationText(const InspirationWorkDetailModel& model, int index);
QString inspirationDurationText(qint64 durationMs);
QString inspirationAuthorText(const InspirationWorkDetailModel& model);

}  // namespace corvane
