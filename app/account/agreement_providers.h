#pragma once

#include "app/account/agreement_records.h"
#include "app/account/agreement_repository.h"
#include "app/core/app_error.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// What one document's provider holds: loading, the loaded detail, or the failure.
struct AgreementDetailState {
    enum class Status { loading, loaded, failed };

    Status status = Status::loading;
    std::optional<AgreementDetail> detail;
    AppErrorPtr error;

    bool isLoaded() const { return status == Status::loaded; }
    bool isFailed() const { return status == Status::failed; }

    bool operator==(const AgreementDetailState& other) const {
        return status == other.status && detail == other.detail && error == other.error;
    }
};

// One document, fetched once when its provider member is created; readers share it.
class AgreementDetailNotifier : public platform::Notifier<AgreementDetailState> {
public:
    AgreementDetailNotifier(AgreementCode code, std::shared_ptr<AgreementRepository> repository);

    AgreementCode code() const { return m_code; }

private:
    QCoro::Task<void> fetch();

    AgreementCode m_code;
    std::shared_ptr<AgreementRepository> m_repository;
};

// Both documents together: loaded once both are, failed as soon as one fails.
class AgreementsPreloadNotifier : public platform::Notifier<AgreementDetailState::Status> {
public:
    AgreementsPreloadNotifier(std::shared_ptr<AgreementDetailNotifier> userAgreement,
                              std::shared_ptr<AgreementDetailNotifier> privacyPolicy);

    bool isLoaded() const { return state() == AgreementDetailState::Status::loaded; }

private:
    void refresh();

    std::shared_ptr<AgreementDetailNotifier> m_userAgreement;
    std::shared_ptr<AgreementDetailNotifier> m_privacyPolicy;
};

extern const platform::Provider<AgreementRemoteDataSource> agreementRemoteDataSourceProvider;
extern const platform::Provider<AgreementRepository> agreementRepositoryProvider;
extern const platform::FamilyProvider<AgreementDetailNotifier, AgreementCode> agreementDetailProvider;
// Starts the user agreement, then the privacy policy, both before either answers.
extern const platform::Provider<AgreementsPreloadNotifier> agreementsPreloadProvider;

// Keeps a widget on the current value of a notifier provider: it calls onChange for every change
// and, when the value is replaced (an invalidation, a "重试"), reads the new one and calls onChange
// again. The widget holds no reference that would keep an old value alive.
template <typename N>
class ProviderFollower {
public:
    using Reader = std::function<std::shared_ptr<N>()>;

    ProviderFollower(QObject* context, Reader read, std::function<void()> onChange)
        : m_context(context), m_read(std::move(read)), m_onChange(std::move(onChange)) {}

    // Reads the current value and follows it.
    void follow() {
        QObject::disconnect(m_changed);
        QObject::disconnect(m_destroyed);
        const std::shared_ptr<N> value = m_read();
        m_current = value.get();
        if (!value) return;
        m_changed = QObject::connect(value.get(), &platform::NotifierBase::changed, m_context, [this] { m_onChange(); });
        m_destroyed = QObject::connect(value.get(), &QObject::destroyed, m_context, [this] {
            // Read the replacement once the invalidation is over.
            QMetaObject::invokeMethod(
                m_context,
                [this] {
                    follow();
                    m_onChange();
                },
                Qt::QueuedConnection);
        });
    }

    N* current() const { return m_current.data(); }

    ~ProviderFollower() {
        QObject::disconnect(m_changed);
        QObject::disconnect(m_destroyed);
    }
    ProviderFollower(const ProviderFollower&) = delete;
    ProviderFollower& operator=(const ProviderFollower&) = delete;

private:
    QObject* m_context;
    Reader m_read;
    std::function<void()> m_onChange;
    QPointer<N> m_current;
    QMetaObject::Connection m_changed;
    QMetaObject::Connection m_destroyed;
};

}  // namespace corvane
