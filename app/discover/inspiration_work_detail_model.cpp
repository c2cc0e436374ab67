/*
 * Turns a work record into the model the detail view shows, and derives the texts for a chosen
 * episode from it. The lookups accept an index outside the lists and fall back to the work's own
 * values, so a caller need not check it first.
 */
#include "app/discover/inspiration_work_detail_model.h"

#include <cmath>

namespace corvane {

// onFork, onForkDesktop, isForking and loadPlaybackSource keep their defaults here; without an
// onFork the view builds no fork button.
InspirationWorkDetailModel inspirationWorkDetailModelOf(const InspirationWork& work) {
    InspirationWorkDetailModel model;
    model.workId = work.id;
    model.title = work.title;
    model.creatorName = work.creatorName;
    model.coverUrl = work.coverUrl;
    model.creatorAvatarUrl = work.creatorAvatarUrl;
    model.description = work.description;
    model.displayTitle = work.storyName.isEmpty() ? work.title : work.storyName;
    model.date = work.date;
    model.dramaType = work.dramaType;
    model.episodeLabels = work.episodeLabels;
    for (const auto& episode : work.episodes) {
        model.episodes.append({.episodeId = episode.episodeId,
                               .label = QStringLiteral("第") + QString::number(episode.episodeNumber) +
                                        QStringLiteral("集"),
                               .coverUrl = episode.coverUrl,
                               .durationMs = episode.durationMs});
    }
    model.characterImageUrls = work.characterImageUrls;
    return model;
}

// The two lists are checked separately, as they may differ in length: with 2 episodes and 3
// labels, index 2 gives the third label and index 3 the work's title.
QString inspirationEpisodeTitle(const InspirationWorkDetailModel& model, int index) {
    if (index >= 0 && index < model.episodes.size() && !model.episodes.at(index).label.isEmpty()) {
        return model.episodes.at(index).label;
    }
    if (index >= 0 && index < model.episodeLabels.size()) return model.episodeLabels.at(index);
    return model.title;
}

QString inspirationEpisodeCover(const InspirationWorkDetailModel& model, int index) {
    if (index >= 0 && index < model.episodes.size() && !model.episodes.at(index).coverUrl.isEmpty()) {
        return model.episodes.at(index).coverUrl;
    }
    return model.coverUrl;
}

// 59,600 ms rounds to 60 s and gives "1:00"; 499 ms rounds to 0 and gives "--:--", as a negative
// length does. Minutes are not split into hours: 3,725,000 ms is "62:05".
QString inspirationDurationText(qint64 durationMs) {
    const qint64 seconds = std::llround(static_cast<double>(durationMs) / 1000.0);  // halves away from zero
    if (seconds <= 0) return kNoDurationText;
    return QString::number(seconds / 60) + u':' + QStringLiteral("%1").arg(seconds % 60, 2, 10, QChar(u'0'));
}

QString inspirationEpisodeDurationText(const InspirationWorkDetailModel& model, int index) {
    if (index < 0 || index >= model.episodes.size()) return kNoDurationText;
    return inspirationDurationText(model.episodes.at(index).durationMs);
}

QString inspirationAuthorText(const InspirationWorkDetailModel& model) {
    return model.creatorName.isEmpty() ? kUnknownAuthorText : model.creatorName;
}

}  // namespace corvane
