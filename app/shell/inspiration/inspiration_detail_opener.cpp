/*
 * Opens an inspiration work in a dialog that fills the window and carries a fork from there into
 * the workbench. A work is loaded by reference or by id, and both roads end in showLoaded, which
 * shows either the failure's toast or the dialog. The dialog's fork control passes the sign-in
 * gate and reaches forkInspirationAndOpen, which asks a navigator whether the dialog is still the
 * pending one before it acts on the result. Pages are held in QPointer across waits, since they
 * can be destroyed while a coroutine is suspended. The overrides at the end bind these roads for
 * the root scope.
 */
#include "app/shell/inspiration/inspiration_detail_opener.h"

#include "app/account/root_scope_providers.h"
#include "app/core/app_exceptions.h"
#include "app/core/crash_report_zone.h"
#include "app/discover/inspiration_feed_notifier.h"
#include "app/discover/inspiration_feed_section.h"
#include "app/discover/inspiration_fork.h"
#include "app/discover/inspiration_grid.h"
#include "app/discover/inspiration_repository.h"
#include "app/discover/inspiration_square_page.h"
#include "app/discover/inspiration_work_detail_view.h"
#include "app/shell/home/home_page.h"
#include "app/shell/navigation/workbench_entry.h"
#include "app/shell/routes.h"
#include "app/shell/routes_login_gate.h"
#include "app/ui/media/video_player_factory.h"
#include "app/ui/shell_clock.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/script/script_step_body.h"
#include "platform/logger.h"
#include "platform/router.h"

namespace corvane {

namespace {

constexpr int kBarrierAlpha = 235;  // black at 92 %

// The detail fills the window.
class InspirationDetailDialogContent : public AppDialogContent {
public:
    // Takes ownership of view through the Qt parent, so the view is deleted together with this
    // content.
    explicit InspirationDetailDialogContent(InspirationWorkDetailView* view) {
        setObjectName(QStringLiteral("inspiration-detail-dialog"));
        view->setParent(this);
        m_view = view;
    }
    QRect layoutIn(const QRect& area) override {
        // The view's geometry is relative to this content, so it starts at (0, 0) wherever area
        // lies. An area at (0, 30) of 1200 by 800 gives a view at (0, 0) of the same size.
        m_view->setGeometry(QRect(QPoint(0, 0), area.size()));
        return area;
    }

protected:
    // Keeps the view filling the content when its size changes by a road other than layoutIn.
    void resizeEvent(QResizeEvent* event) override {
        AppDialogContent::resizeEvent(event);
        m_view->setGeometry(rect());
    }

private:
    InspirationWorkDetailView* m_view;
};

void toastError(platform::ProviderRef ref, QWidget* context, const QString& message) {
    const auto toast = ref.read(shellToastPresenterProvider);
    (*toast)(context, {.tone = AppFeedbackTone::error, .message = message});
}

}  // namespace

InspirationPlaybackLoader inspirationPlaybackLoader(platform::ProviderRef ref, InspirationWorkRef work) {
    // The repository is read and a token issued on every call, so a loader kept by the view asks
    // anew each time. Captures live in the lambda object and not in the coroutine's frame, which
    // is why the code after the wait uses locals alone.
    return [ref, work](qint64 episodeId) -> QCoro::Task<InspirationPlaybackSource> {
        const auto repository = ref.read(inspirationRepositoryProvider);
        auto issuing = repository->issuePlayToken(episodeId, work);
        const auto result = co_await std::move(issuing);
        // The return type has no place for a failure, so it leaves as an exception carrying the
        // user's text.
        if (const auto* failure = result.failure()) throw StateError(failure->userMessage());
        co_return InspirationPlaybackSource{.url = result.success()->value.url,
                                            .expiresAt = result.success()->value.expiresAt};
    };
}

namespace {

// The parameters are taken by value so that the coroutine's frame owns them across its waits; a
// reference could outlive what it refers to.
QCoro::Task<void> showLoaded(QPointer<QWidget> page, AppResult<InspirationWork> result, platform::ProviderRef ref) {
    if (!page) co_return;  // the page went while the detail loaded
    if (const auto* failure = result.failure()) {
        toastError(ref, page, failure->userMessage());
        co_return;
    }
    auto showing = showInspirationWorkDetail(page, result.success()->value, ref);
    co_await std::move(showing);
}

QCoro::Task<void> forkWhenSignedIn(QPointer<QWidget> page, QPointer<QWidget> dialog, QString workId,
                                   platform::ProviderRef ref) {
    if (!page) co_return;
    // This lambda is no coroutine itself. It hands copies to forkInspirationAndOpen, whose frame
    // then owns them, so the running fork does not depend on the captures.
    std::function<QCoro::Task<void>()> action = [dialog, workId, page, ref]() {
        return forkInspirationAndOpen(dialog, workId, page, ref);
    };
    auto gate = ensureSignedInThen(page, ref, std::move(action));
    co_await std::move(gate);
}

}  // namespace

bool isInspirationForkAvailable(platform::ProviderRef ref) {
    if (!ref.read(appCapabilitiesProvider)->canForkInspiration()) return false;
    const auto identity = ref.read(sessionIdentityProvider);
    // Tested in this order because each step needs the one before: the provider gave a pointer, it
    // holds a callable, and the callable returns an identity.
    return identity && *identity && (*identity)().has_value();
}

QCoro::Task<void> forkInspirationAndOpen(QPointer<QWidget> dialogContext, QString workId,
                                         QPointer<QWidget> pageContext, platform::ProviderRef ref) {
    // Asked again although the control was offered on the same test, because the session may have
    // changed while the dialog was open.
    if (!isInspirationForkAvailable(ref)) co_return;
    const auto readIdentity = ref.read(sessionIdentityProvider);
    const auto identity = (*readIdentity)();
    if (!identity || !pageContext || !dialogContext) co_return;
    platform::Router* router = platform::Router::of(pageContext);
    AppDialogRoute* route = AppDialogRoute::of(dialogContext);
    // A fork starts only from a dialog that is still open and on top of its window. If it was
    // popped, or another dialog covers it, the click does nothing.
    if (!router || !route || route->isPopped() || AppDialogRoute::topOf(route->window()) != route) co_return;
    // Gets the identity of this moment and also the reader for later ones. From here on every way
    // out has to call close() by hand: the fork that was not started, the exception and the normal
    // end all do.
    InspirationForkNavigator navigator(router, route, *identity, *readIdentity);
    InspirationForkOutcome outcome;
    try {
        const auto handle = ref.read(inspirationForkNotifierProvider)->fork(workId);
        if (!handle.started) {
            navigator.close();  // only the action that started the fork opens its result
            co_return;
        }
        const auto future = handle.future;
        outcome = co_await future.wait();
    } catch (const std::exception& error) {
        platform::logError(QStringLiteral("Inspiration"),
                           QStringLiteral("while completing inspiration fork navigation: ") + exceptionText(error));
        navigator.close();
        co_return;
    }
    // Both branches act only while the dialog and the page exist and the route is still pending. A
    // user who has left the detail gets neither a toast nor a sudden change of page, and other
    // kinds of outcome just close the navigator.
    if (outcome.kind == InspirationForkOutcome::Kind::failed) {
        if (dialogContext && pageContext && navigator.isPendingRoute(dialogContext, pageContext)) {
            toastError(ref, dialogContext, outcome.failure->userMessage());
        }
    } else if (outcome.kind == InspirationForkOutcome::Kind::succeeded) {
        if (dialogContext && pageContext && navigator.isPendingRoute(dialogContext, pageContext)) {
            // The dialog is popped before the router moves on, so it does not stay open over the
            // workbench.
            route->pop();
            router->go(WorkbenchRoute{.projectId = outcome.result->projectId}.location());
        }
    }
    navigator.close();
}

InspirationWorkDetailView* inspirationWorkDetailViewOf(const InspirationWork& work, platform::ProviderRef ref,
                                                       std::function<void()> onFork, bool forking) {
    auto model = inspirationWorkDetailModelOf(work);
    model.loadPlaybackSource = inspirationPlaybackLoader(ref, work.ref);
    // Without a callback the model's fork fields stay as the model was made, and forking is
    // ignored.
    if (onFork) {
        model.isForking = forking;
        // Copied here and moved on the next line; the other order would store a moved-from
        // function in one of the two.
        model.onFork = onFork;
        model.onForkDesktop = std::move(onFork);
    }
    const auto factory = ref.read(videoPlayerFactoryProvider);
    // The view gets a plain pointer to the clock and so does not own it, while the lambda keeps
    // its own copy of factory for players made later.
    return new InspirationWorkDetailView(model, ref.read(shellClockProvider).get(), [factory](const QString& url) {
        return factory->createVideoPlayerController(url);
    });
}

QCoro::Task<void> showInspirationWorkDetail(QWidget* page, InspirationWork work, platform::ProviderRef ref) {
    QPointer<QWidget> pageContext(page);
    if (!page) co_return;
    const bool forkAllowed = work.forkable && isInspirationForkAvailable(ref);  // decided once
    // The fork callback is built before the view it needs exists. It shares this holder, which is
    // filled once the view is made, and reads it at the click. The inner QPointer turns null when
    // the view is destroyed.
    const auto dialog = std::make_shared<QPointer<QWidget>>();
    std::shared_ptr<InspirationForkNotifier> forks;
    std::function<void()> onFork;
    if (forkAllowed) {
        forks = ref.read(inspirationForkNotifierProvider);
        onFork = [pageContext, dialog, ref, workId = work.id] {
            // A click handler cannot wait, so the fork runs as its own task in the zone and the
            // dialog stays usable meanwhile.
            runInZone(forkWhenSignedIn(pageContext, *dialog, workId, ref));
        };
    }
    // A fork of this work that is already running when the dialog opens shows as such from the
    // start; later changes arrive through the connection below.
    auto* view = inspirationWorkDetailViewOf(work, ref, std::move(onFork), forks && forks->isForking(work.id));
    *dialog = view;
    if (forks) {
        // With view as the context object the connection ends when the view is destroyed, so the
        // plain pointer in the lambda is not used after that. The captured shared_ptr keeps the
        // notifier alive for as long as the connection lasts.
        QObject::connect(forks.get(), &platform::NotifierBase::changed, view,
                         [view, forks, id = work.id] { view->setForking(forks->isForking(id)); });
    }
    auto* content = new InspirationDetailDialogContent(view);
    QObject::connect(view, &InspirationWorkDetailView::closeRequested, view, [view] { AppDialogRoute::popFrom(view); });
    AppDialogRouteOptions options;
    options.barrierColor = QColor(0, 0, 0, kBarrierAlpha);
    auto showing = showAppDialogUntilClosed(page, content, options);
    co_await std::move(showing);
}

QCoro::Task<void> openInspirationWork(QWidget* page, InspirationWorkRef work, platform::ProviderRef ref) {
    // Taken before the load starts; showLoaded tests it afterwards and drops the result when the
    // page has gone.
    QPointer<QWidget> mounted(page);
    const auto loader = ref.read(inspirationWorkDetailLoaderProvider);
    auto loading = (*loader)(work);
    auto result = co_await std::move(loading);
    auto showing = showLoaded(mounted, std::move(result), ref);
    co_await std::move(showing);
}

QCoro::Task<void> InspirationCardActions::run(QWidget* page, InspirationWork work, platform::ProviderRef ref) {
    QPointer<QWidget> mounted(page);
    // An official work lives under its own path; asking the user path for it finds another work.
    if (work.ref.source == InspirationSource::official) {
        auto opening = openInspirationWork(page, work.ref, ref);
        co_await std::move(opening);
        co_return;
    }
    // A user work is loaded afresh by its id, so the dialog shows the loaded record and not the
    // one the card carried.
    const auto loader = ref.read(inspirationDetailByIdProvider);
    auto loading = (*loader)(work.id, {});
    auto result = co_await std::move(loading);
    auto showing = showLoaded(mounted, std::move(result), ref);
    co_await std::move(showing);
}

QWidget* buildInspirationSquarePage(platform::ProviderRef ref) {
    return new InspirationSquarePage(ref, [ref](QWidget* page, InspirationWork work) {
        return InspirationCardActions::run(page, std::move(work), ref);
    });
}

std::vector<platform::ProviderOverride> inspirationRootOverrides() {
    std::vector<platform::ProviderOverride> overrides;
    overrides.push_back(inspirationWorkOpenerProvider.overrideWith([](platform::ProviderRef& ref) {
        // The parameter is a reference, and the callback stored below outlives this call, so it
        // captures a copy.
        platform::ProviderRef kept = ref;
        return std::make_shared<const InspirationWorkOpener>(
            [kept](QWidget* page, InspirationWorkRef work) { return openInspirationWork(page, work, kept); });
    }));
    overrides.push_back(scriptIdeaPageHooksProvider.overrideWith([](platform::ProviderRef& ref) {
        platform::ProviderRef kept = ref;
        ScriptIdeaPageHooks hooks;
        hooks.inspirationSection = [kept](QWidget* parent) -> QWidget* {
            auto* grid = new InspirationGrid;
            const auto loader = kept.read(inspirationWorkDetailLoaderProvider);
            // The grid is both sender and context, so the connection cannot outlive the plain grid
            // pointer it captures. The loader is read once per section and shared by its clicks.
            QObject::connect(grid, &InspirationGrid::openRequested, grid, [grid, loader, kept](const InspirationWork& work) {
                openInspirationWorkDetail(grid, loader,
                                          [kept](QWidget* context, const InspirationWork& detail) {
                                              runInZone(showInspirationWorkDetail(context, detail, kept));
                                          },
                                          work);
            });
            // The section's callback holds the grid weakly, because an update may come after the
            // grid has been destroyed.
            QPointer<InspirationGrid> target(grid);
            return new InspirationFeedSection(kept.read(inspirationFeedNotifierProvider), grid,
                                              [target](const QList<InspirationWork>& items) {
                                                  // An equal list is not set again, which spares the
                                                  // grid an update when the feed reports a change that
                                                  // leaves the items as they were.
                                                  if (target && target->items() != items) target->setItems(items);
                                              },
                                              parent);
        };
        // Loads more through the same notifier provider the section reads, so the added works
        // reach its grid. The scroll callback does not wait for the load.
        hooks.scrolledNearEnd = [kept] { runInZone(kept.read(inspirationFeedNotifierProvider)->loadMore()); };
        return std::make_shared<const ScriptIdeaPageHooks>(std::move(hooks));
    }));
    return overrides;
}

}  // namespace corvane
