#pragma once

#include "app/discover/inspiration_episode_player.h"
#include "app/discover/inspiration_records.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace corvane {

// The fork feature is offered: the build allows it and someone is signed in.
bool isInspirationForkAvailable(platform::ProviderRef ref);

// The detail view's fork control: forks the work and, when the user is still on the detail,
// closes it and opens the new project's workbench; a failure is a toast on the detail.
QCoro::Task<void> forkInspirationAndOpen(QPointer<QWidget> dialogContext, QString workId,
                                         QPointer<QWidget> pageContext, platform::ProviderRef ref);

// The play-token loader of a work: the repository's token for an episode, its failure thrown as
// the user-facing text.
InspirationPlaybackLoader inspirationPlaybackLoader(platform::ProviderRef ref, InspirationWorkRef work);

class InspirationWorkDetailView;

// The detail view of a loaded work, playing its episodes through the work's play tokens; it
// offers the fork control only when onFork is given.
InspirationWorkDetailView* inspirationWorkDetailViewOf(const InspirationWork& work, platform::ProviderRef ref,
                                                       std::function<void()> onFork = {}, bool forking = false);

// Shows a loaded work in its full-screen detail dialog over page; returns when it closes.
QCoro::Task<void> showInspirationWorkDetail(QWidget* page, InspirationWork work, platform::ProviderRef ref);

// Loads a work by its reference and shows it, or the failure's toast.
QCoro::Task<void> openInspirationWork(QWidget* page, InspirationWorkRef work, platform::ProviderRef ref);

// A card's work: an official work by its reference, a user work by its id text.
struct InspirationCardActions {
    static QCoro::Task<void> run(QWidget* page, InspirationWork work, platform::ProviderRef ref);
};

// The square page of "/commercial", its cards opening through InspirationCardActions.
QWidget* buildInspirationSquarePage(platform::ProviderRef ref);

// The root's bindings of the inspiration roads: the home's work opener and the script idea
// page's feed section, paging and detail view.
std::vector<platform::ProviderOverride> inspirationRootOverrides();

}  // namespace corvane
