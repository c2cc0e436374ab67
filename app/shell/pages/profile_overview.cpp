/*
 * Combines the project list, the orders and the real-name status into one value that the profile
 * page can compare and draw from. The provider builds a first slice from the three source
 * notifiers, then listens to each and sets a newly read slice when one reports a change.
 * profileOverviewModel pairs the current slice with functions that start work on the sources.
 * Their tasks carry no result: what they load shows up as a change in a notifier.
 */
#include "app/shell/pages/profile_overview.h"

#include "app/account/profile_notifier.h"

namespace corvane {

namespace {

ProfileOverviewSlice sliceOf(const MyDramasNotifier& projects, const OrdersListNotifier& orders,
                             const RealNameStatusNotifier& realName) {
    // Designated initialisers have to follow the order in which the struct declares its fields.
    // The invoice flag comes from the orders notifier too.
    return {.projects = projects.state(),
            .hasMoreProjects = projects.canLoadMore(),
            .loadingMoreProjects = projects.loadingMore(),
            .orders = orders.state(),
            .hasMoreOrders = orders.hasMore(),
            .loadingMoreOrders = orders.loadingMore(),
            .realNameStatus = realName.state(),
            .invoiceSubmitting = orders.invoiceSubmitting()};
}

// Free coroutines: each reads its notifier when it runs, so an invalidated one is not kept.
QCoro::Task<void> realNameOnce(platform::ProviderRef ref) {
    // The task may start after the scope is gone, so it ends here without reading a provider.
    if (!ref.mounted()) co_return;
    const auto notifier = ref.read(realNameStatusNotifierProvider);
    co_await notifier->loadOnce();
}

QCoro::Task<void> refreshProjects(platform::ProviderRef ref) {
    if (!ref.mounted()) co_return;
    const auto notifier = ref.read(myDramasNotifierProvider);
    co_await notifier->refresh();
}

QCoro::Task<void> moreProjects(platform::ProviderRef ref) {
    if (!ref.mounted()) co_return;
    const auto notifier = ref.read(myDramasNotifierProvider);
    co_await notifier->loadMore();
}

QCoro::Task<void> refreshOrders(platform::ProviderRef ref) {
    if (!ref.mounted()) co_return;
    const auto notifier = ref.read(ordersListProvider);
    co_await notifier->refresh();
}

QCoro::Task<void> moreOrders(platform::ProviderRef ref) {
    if (!ref.mounted()) co_return;
    const auto notifier = ref.read(ordersListProvider);
    co_await notifier->loadNextPage();
}

QCoro::Task<void> reloadProfile(platform::ProviderRef ref) {
    if (!ref.mounted()) co_return;
    const auto notifier = ref.read(profileNotifierProvider);
    co_await notifier->reload();
}

}  // namespace

// The slice is a snapshot, so a caller that needs fresh flags has to ask for a new model. The
// lambdas are not coroutines themselves: each passes ref by value to a free coroutine, whose frame
// holds its own copy, so the model may be destroyed while a task is still running.
ProfileOverviewModel profileOverviewModel(platform::ProviderRef ref) {
    const auto slice = ref.read(profileOverviewSliceProvider);
    return {.slice = slice->state(),
            .loadRealNameStatusOnce = [ref] { return realNameOnce(ref); },
            .refreshProjects = [ref] { return refreshProjects(ref); },
            .loadMoreProjects = [ref] { return moreProjects(ref); },
            .refreshOrders = [ref] { return refreshOrders(ref); },
            .loadMoreOrders = [ref] { return moreOrders(ref); },
            .reloadProfile = [ref] { return reloadProfile(ref); }};
}

const platform::Provider<ProfileOverviewSliceNotifier> profileOverviewSliceProvider{
    QStringLiteral("profileOverviewSlice"), [](platform::ProviderRef& ref) {
        const auto projects = ref.watch(myDramasNotifierProvider);
        const auto orders = ref.watch(ordersListProvider);
        const auto realName = ref.watch(realNameStatusNotifierProvider);
        auto slice = std::make_shared<ProfileOverviewSliceNotifier>(sliceOf(*projects, *orders, *realName));
        std::weak_ptr<ProfileOverviewSliceNotifier> weak = slice;
        std::weak_ptr<MyDramasNotifier> weakProjects = projects;
        std::weak_ptr<OrdersListNotifier> weakOrders = orders;
        std::weak_ptr<RealNameStatusNotifier> weakRealName = realName;
        // The listeners hold weak pointers, so they do not keep the slice or its sources alive.
        // The slice needs all three sources, and the update is skipped if any of the four objects
        // is gone.
        auto update = [weak, weakProjects, weakOrders, weakRealName] {
            const auto target = weak.lock();
            const auto p = weakProjects.lock();
            const auto o = weakOrders.lock();
            const auto r = weakRealName.lock();
            if (target && p && o && r) target->setState(sliceOf(*p, *o, *r));
        };
        ref.listen(myDramasNotifierProvider, [update](MyDramasNotifier&) { update(); });
        ref.listen(ordersListProvider, [update](OrdersListNotifier&) { update(); });
        ref.listen(realNameStatusNotifierProvider, [update](RealNameStatusNotifier&) { update(); });
        return slice;
    }};

}  // namespace corvane
