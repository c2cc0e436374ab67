#include "app/account/auth_session_view.h"

#include "app/account/auth_session_store.h"
#include "app/account/auth_state_notifier.h"

namespace corvane {

AuthSessionView authSessionViewOf(const AuthState& state, std::int64_t sessionEpoch) {
    AuthSessionView view{.sessionEpoch = sessionEpoch};
    switch (state.kind) {
    case AuthState::Kind::signedIn:
        if (state.identity) view.subject = state.identity->id;
        break;
    case AuthState::Kind::loading:
    case AuthState::Kind::sendingCode: view.busy = true; break;
    case AuthState::Kind::signedOut: view.message = state.message; break;
    case AuthState::Kind::initial:
    case AuthState::Kind::codeSent: break;
    }
    return view;
}

std::optional<SessionIdentity> sessionIdentityOf(const AuthSessionView& view) {
    if (!view.subject) return std::nullopt;
    const QString subject = view.subject->trimmed();
    if (subject.isEmpty()) return std::nullopt;
    return SessionIdentity{.subject = subject, .sessionEpoch = view.sessionEpoch};
}

AuthSessionViewNotifier::AuthSessionViewNotifier(AuthStateNotifier* authState, SessionEpochReader readEpoch,
                                                 QObject* parent)
    : platform::Notifier<AuthSessionView>(AuthSessionView{}, parent), m_authState(authState),
      m_readEpoch(std::move(readEpoch)) {
    if (m_authState) {
        m_connection = QObject::connect(m_authState, &platform::NotifierBase::changed, this, [this] { rebuild(); });
    }
    rebuild();
}

AuthSessionViewNotifier::~AuthSessionViewNotifier() { QObject::disconnect(m_connection); }

void AuthSessionViewNotifier::rebuild() {
    const std::int64_t epoch = m_readEpoch ? m_readEpoch() : 0;
    setState(authSessionViewOf(m_authState ? m_authState->state() : AuthState::initial(), epoch));
}

const platform::Provider<SessionEpochReader> sessionEpochReaderProvider{
    QStringLiteral("sessionEpochReader"), [](platform::ProviderRef& ref) {
        std::weak_ptr<AuthSessionStore> store = ref.watch(authSessionStoreProvider);
        return std::make_shared<SessionEpochReader>([store]() -> std::int64_t {
            const auto alive = store.lock();
            return alive ? alive->epoch() : 0;
        });
    }};

const platform::Provider<AuthSessionViewNotifier> authSessionViewProvider{
    QStringLiteral("authSessionView"), [](platform::ProviderRef& ref) {
        const auto authState = ref.watch(authStateNotifierProvider);
        const auto readEpoch = ref.watch(sessionEpochReaderProvider);
        return std::make_shared<AuthSessionViewNotifier>(authState.get(), *readEpoch);
    }};

}  // namespace corvane
