#pragma once

#include "app/account/orders_list_notifier.h"
#include "app/account/real_name_auth.h"
#include "app/discover/my_dramas_notifier.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QCoroTask>

#include <functional>

namespace corvane {

// What the profile page watches of the project list, the orders and the real-name status; the
// page rebuilds only when one of these changes.
struct ProfileOverviewSlice {
    MyDramasState projects = MyDramasState::loading();
    bool hasMoreProjects = false;
    bool loadingMoreProjects = false;
    OrdersLoadState orders = OrdersLoadState::loading();
    bool hasMoreOrders = false;
    bool loadingMoreOrders = false;
    RealNameLoadState realNameStatus = RealNameLoadState::loading();
    bool invoiceSubmitting = false;

    bool operator==(const ProfileOverviewSlice&) const = default;
};

// The profile page's view model: the slice and what the page may ask of its sources.
struct ProfileOverviewModel {
    ProfileOverviewSlice slice;
    std::function<QCoro::Task<void>()> loadRealNameStatusOnce;
    std::function<QCoro::Task<void>()> refreshProjects;
    std::function<QCoro::Task<void>()> loadMoreProjects;
    std::function<QCoro::Task<void>()> refreshOrders;
    std::function<QCoro::Task<void>()> loadMoreOrders;
    std::function<QCoro::Task<void>()> reloadProfile;
};

// The model over the scope's notifiers, as they are now.
ProfileOverviewModel profileOverviewModel(platform::ProviderRef ref);

// The slice, following its three sources.
class ProfileOverviewSliceNotifier : public platform::Notifier<ProfileOverviewSlice> {
public:
    using platform::Notifier<ProfileOverviewSlice>::Notifier;
};
extern const platform::Provider<ProfileOverviewSliceNotifier> profileOverviewSliceProvider;

}  // namespace corvane
