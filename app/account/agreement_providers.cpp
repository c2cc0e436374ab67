/*
 * Loads agreement documents and combines the progress of two of them. The providers at the end
 * chain together: API client, remote data source, repository, then one notifier per agreement
 * code. Each detail notifier starts its request on construction and publishes a loaded or failed
 * state, and the preload notifier listens to two of them and publishes a joint status.
 */
#include "app/account/agreement_providers.h"

#include "app/account/api_auth_interceptor.h"

namespace corvane {

// Starts the request without waiting for it. Until it answers, the state is the default one, which
// is loading.
AgreementDetailNotifier::AgreementDetailNotifier(AgreementCode code, std::shared_ptr<AgreementRepository> repository)
    : m_code(code), m_repository(std::move(repository)) {
    fetch();
}

QCoro::Task<void> AgreementDetailNotifier::fetch() {
    QPointer self(this);
    // The coroutine keeps its own reference to the repository, so the request can finish even if
    // this notifier is destroyed meanwhile.
    const auto repository = m_repository;
    const auto result = co_await repository->fetchDetail(m_code);
    if (!self) co_return;  // invalidated while the request ran
    if (const auto* success = result.success()) {
        setState({.status = AgreementDetailState::Status::loaded, .detail = success->value, .error = nullptr});
    } else {
        setState({.status = AgreementDetailState::Status::failed, .detail = std::nullopt,
                  .error = result.failure()->errorPtr()});
    }
}

// Holds shared references to both notifiers, so they stay alive at least as long as this one.
AgreementsPreloadNotifier::AgreementsPreloadNotifier(std::shared_ptr<AgreementDetailNotifier> userAgreement,
                                                     std::shared_ptr<AgreementDetailNotifier> privacyPolicy)
    : platform::Notifier<AgreementDetailState::Status>(AgreementDetailState::Status::loading),
      m_userAgreement(std::move(userAgreement)),
      m_privacyPolicy(std::move(privacyPolicy)) {
    for (auto* member : {m_userAgreement.get(), m_privacyPolicy.get()}) {
        connect(member, &platform::NotifierBase::changed, this, &AgreementsPreloadNotifier::refresh);
    }
    // One of the documents may already have finished before the connections were made; this call
    // takes that into account.
    refresh();
}

void AgreementsPreloadNotifier::refresh() {
    const auto& a = m_userAgreement->state();
    const auto& b = m_privacyPolicy->state();
    // Failure is tested first and wins. If one has failed while the other is loading, the joint
    // status is failed; one loaded and one loading stays loading.
    if (a.isFailed() || b.isFailed()) setState(AgreementDetailState::Status::failed);
    else if (a.isLoaded() && b.isLoaded()) setState(AgreementDetailState::Status::loaded);
    else setState(AgreementDetailState::Status::loading);
}

const platform::Provider<AgreementRemoteDataSource> agreementRemoteDataSourceProvider{
    QStringLiteral("agreementRemoteDataSource"), [](platform::ProviderRef& ref) {
        return std::make_shared<AgreementRemoteDataSource>(ref.watch(apiClientProvider));
    }};

const platform::Provider<AgreementRepository> agreementRepositoryProvider{
    QStringLiteral("agreementRepository"), [](platform::ProviderRef& ref) {
        return std::make_shared<AgreementRepository>(ref.watch(agreementRemoteDataSourceProvider));
    }};

// The code is the family key, so readers asking for the same agreement share a notifier, and
// invalidating one code leaves the other agreement alone.
const platform::FamilyProvider<AgreementDetailNotifier, AgreementCode> agreementDetailProvider{
    QStringLiteral("agreementDetail"), [](platform::ProviderRef& ref, const AgreementCode& code) {
        return std::make_shared<AgreementDetailNotifier>(code, ref.watch(agreementRepositoryProvider));
    }};

const platform::Provider<AgreementsPreloadNotifier> agreementsPreloadProvider{
    QStringLiteral("agreementsPreload"), [](platform::ProviderRef& ref) {
        auto userAgreement = ref.watch(agreementDetailProvider, AgreementCode::userAgreement);
        auto privacyPolicy = ref.watch(agreementDetailProvider, AgreementCode::privacyPolicy);
        return std::make_shared<AgreementsPreloadNotifier>(std::move(userAgreement), std::move(privacyPolicy));
    }};

}  // namespace corvane
