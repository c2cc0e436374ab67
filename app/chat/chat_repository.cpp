/*
 * Keeps the message list of the customer-service chat in step with the socket, the local cache and
 * the signed-in account. User actions go from the controller through the repository to the socket;
 * socket events come back through the controller, stamped with the account they were subscribed
 * for, and the repository drops those of another account. New messages are buffered before they
 * are applied, while history pages, echoes and receipts are applied at once. A pending request and
 * a generation counter decide whether a late answer may still change the state. The list runs from
 * oldest to newest, which trimming and appending rely on.
 */
#include "app/chat/chat_repository.h"

#include "app/account/auth_session_view.h"
#include "app/chat/chat_cache.h"
#include "app/chat/chat_message_row_mapping.h"
#include "app/chat/chat_providers.h"
#include "app/chat/chat_session_controller.h"
#include "app/chat/chat_socket.h"
#include "platform/logger.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <exception>

namespace corvane {
namespace {

const QString kTag = QStringLiteral("ChatRepository");

bool isBlank(const std::optional<QString>& text) { return !text || text->isEmpty(); }
// An id of "0" counts as not yet numbered by the service, just like a missing or empty one.
bool hasServerId(const ChatMessage& message) { return !isBlank(message.id) && *message.id != u"0"; }

bool hasContent(const ChatMessage& message) {
    return !isBlank(message.content) || !isBlank(message.imageUrl) || !isBlank(message.voiceUrl) ||
           !isBlank(message.fileUrl) || !isBlank(message.fileName) || message.fileSize.has_value();
}

std::optional<qint64> msecsOf(const std::optional<QString>& isoTime) {
    if (!isoTime) return std::nullopt;
    return chatMSecsOfIsoTime(*isoTime);
}

// Text that is not wholly a decimal number, or does not fit 64 bits, gives no value instead of 0,
// so it cannot be mistaken for a real id.
std::optional<qint64> decimalOf(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// An echo that came back without its client message id still finds the copy it answers: the same
// text sent moments before, not yet numbered by the service.
bool isUnnumberedCopyOf(const ChatMessage& held, const ChatMessage& echo) {
    if (!held.isMine || hasServerId(held) || !hasContent(held)) return false;
    const QString heldSession = held.sessionId.value_or(QString());
    // A copy held under session "0" may match an echo from any session; otherwise the two sessions
    // must be equal.
    if (heldSession != echo.sessionId && heldSession != u"0") return false;
    if (held.messageType != echo.messageType || held.content != echo.content || held.imageUrl != echo.imageUrl ||
        held.voiceUrl != echo.voiceUrl || held.fileUrl != echo.fileUrl || held.fileName != echo.fileName ||
        held.fileSize != echo.fileSize) {
        return false;
    }
    const auto heldTime = msecsOf(held.createdAt);
    const auto echoTime = msecsOf(echo.createdAt);
    // The distance is absolute because the echo's time may lie before the copy's. A numeric
    // service time has whole seconds, so a copy of 10:00:00.900 can meet an echo of 10:00:00.000,
    // a difference of 900 ms. If either time does not read, there is no match.
    return heldTime && echoTime && std::abs(*heldTime - *echoTime) <= ChatRepository::kEchoWindowMs;
}

// Cuts from the front, where the oldest messages are: five messages with a limit of three lose the
// first two.
QList<ChatMessage> newest(QList<ChatMessage> messages, int limit) {
    if (messages.size() > limit) messages.erase(messages.begin(), messages.end() - limit);
    return messages;
}

}  // namespace

// Tries the ids in a fixed order, and the prefix keeps local id "7" apart from service id "7".
// Without a usable id there is no key, and applyHistoryPage then keeps the message without looking
// for duplicates.
std::optional<QString> chatMessageMergeKey(const ChatMessage& message) {
    if (!isBlank(message.clientMessageId)) return QStringLiteral("client:") + *message.clientMessageId;
    if (!isBlank(message.localId)) return QStringLiteral("local:") + *message.localId;
    if (hasServerId(message)) return QStringLiteral("id:") + *message.id;
    return std::nullopt;
}

void ChatSessionActions::sendText(const QString& clientMessageId, qint64 sessionId, const QString& content) {
    m_socket->sendChatMessage(clientMessageId, sessionId, content);
}

// The page comes first here but the session comes first on the socket. Both are qint64, so the
// compiler would not notice if they were swapped; markRead turns its arguments round in the same
// way.
void ChatSessionActions::loadPage(qint64 page, qint64 sessionId) { m_socket->requestHistory(sessionId, page); }

void ChatSessionActions::markRead(qint64 lastMessageId, qint64 sessionId) { m_socket->markRead(sessionId, lastMessageId); }

ChatRepository::ChatRepository(std::shared_ptr<ChatSessionActions> actions, std::shared_ptr<ChatCache> cache,
                               ChatSessionController* sessions, AuthSessionViewNotifier* sessionView,
                               std::shared_ptr<platform::Clock> clock, QObject* parent)
    : platform::Notifier<ChatMessagesState>({}, parent),
      m_actions(std::move(actions)),
      m_cache(std::move(cache)),
      m_sessions(sessions),
      m_sessionView(sessionView),
      m_clock(std::move(clock)) {
    // Takes the current account before listening, so the first notification is compared with a
    // real starting point.
    if (m_sessionView) {
        m_identity = sessionIdentityOf(m_sessionView->state());
        connect(m_sessionView, &platform::NotifierBase::changed, this, [this] { onIdentityChanged(); });
    }
}

// enterSession holds its own reference to this flag, so after its wait it can tell that the
// repository is gone without touching it.
ChatRepository::~ChatRepository() { *m_alive = false; }

void ChatRepository::onIdentityChanged() {
    if (m_disposed) return;
    const auto identity = sessionIdentityOf(m_sessionView->state());
    // The view also notifies of changes that leave the account the same, and those must not clear
    // the list.
    if (identity == m_identity) return;
    m_identity = identity;
    m_pending.reset();
    // Makes a cache read still under way for the previous account out of date, so its rows cannot
    // fill the list just emptied.
    ++m_generation;
    setState(ChatMessagesState{});
}

// Being online means that the session controller reports ready, not merely that the socket is
// connected. Without a controller the answer is false.
bool ChatRepository::isOnline() const {
    return m_sessions && m_sessions->state().businessStatus == CustomerServiceBusinessStatus::ready;
}

// Asks the service for page 1 and reads the cache in the same call, so stored messages can show
// before the service answers or while offline. The cached rows are used only if nothing newer has
// overtaken them by then.
QCoro::Task<void> ChatRepository::enterSession(qint64 sessionId) {
    if (m_disposed || !m_identity) co_return;
    const auto identity = *m_identity;
    const auto generation = ++m_generation;
    // Set before the request goes out because applyHistoryPage ignores a page that nothing is
    // waiting for. It is set offline too, since applyCachedPage checks it as well.
    m_pending = PendingRequest{.sessionId = sessionId, .page = 1, .identity = identity};
    const bool online = isOnline();
    auto next = state();
    // Loading is shown just when a request is sent; offline, no page would arrive to clear it.
    next.loading = online;
    setState(std::move(next));
    if (online) m_actions->loadPage(1, sessionId);

    // These copies live in the coroutine itself, so the flag and the cache remain valid if the
    // repository is destroyed during the wait.
    const auto alive = m_alive;
    const auto cache = m_cache;
    QList<ChatMessageRowData> rows;
    try {
        rows = co_await cache->loadHistoryRows(identity.subject, sessionId);
    } catch (const std::exception& error) {
        if (*alive) platform::logDebug(kTag, QStringLiteral("[ChatCache] loadHistory read failed: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    // The flag has to be tested first: m_disposed is a member and must not be read once the object
    // is gone.
    if (!*alive || m_disposed) co_return;
    applyCachedPage(rows, identity, generation, sessionId);
}

void ChatRepository::applyCachedPage(const QList<ChatMessageRowData>& rows, const SessionIdentity& identity,
                                     std::uint64_t generation, qint64 sessionId) {
    // applyHistoryPage raises the generation, so if the service's page arrives before the cached
    // rows, the rows are dropped and do not overwrite fresher messages. An empty result leaves the
    // current list alone.
    if (rows.isEmpty() || m_identity != identity || generation != m_generation) return;
    if (!m_pending || m_pending->page != 1 || m_pending->sessionId != sessionId) return;
    QList<ChatMessage> messages;
    messages.reserve(rows.size());
    // Walks the rows backwards, so the last row becomes the first message and the list runs from
    // oldest to newest.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) messages.push_back(chatMessageFromRow(*it));
    auto next = state();
    next.messages = std::move(messages);
    // A full read suggests that there are more messages than the cache returned.
    next.hasMore = rows.size() >= ChatCache::kHistoryLimit;
    setState(std::move(next));
}

void ChatRepository::loadMore(qint64 sessionId) {
    // The loading test keeps a second request from replacing the pending one while its page is
    // still on the way.
    if (m_disposed || !m_identity || !isOnline() || !state().hasMore || state().loading) return;
    // The page in the state advances when the answer is applied, not here, so with page 1 loaded
    // this asks for page 2 until that page has arrived.
    const qint64 page = state().page + 1;
    m_pending = PendingRequest{.sessionId = sessionId, .page = page, .identity = *m_identity};
    ++m_generation;
    auto next = state();
    next.loading = true;
    setState(std::move(next));
    m_actions->loadPage(page, sessionId);
}

void ChatRepository::applyHistoryPage(const QList<ChatMessage>& messages,
                                      const std::optional<SessionIdentity>& identity) {
    // A page is accepted only while a request is pending and both belong to the current account.
    // The messages bring no page number with them, so the pending request supplies the page and
    // the session.
    if (m_disposed || identity != m_identity || !m_pending || m_pending->identity != m_identity) return;
    const auto pending = *m_pending;
    const QString session = QString::number(pending.sessionId);
    QList<ChatMessage> kept;
    for (const auto& message : messages) {
        // Messages naming another session are left out; those naming none are taken to belong to
        // the session asked for.
        if (!message.sessionId || *message.sessionId == session) kept.push_back(message);
    }
    m_pending.reset();
    ++m_generation;
    auto next = state();
    next.loading = false;
    // The whole page belonged to another session, so loading ends but the messages, page and
    // hasMore stay as they were. A truly empty page goes on and ends the history.
    if (!messages.isEmpty() && kept.isEmpty()) {
        setState(std::move(next));
        return;
    }
    // A full page may have another behind it, a shorter one is the last. The count is taken after
    // the filter above.
    const bool hasMore = kept.size() >= ChatSessionActions::kPageSize;

    QList<ChatMessage> merged;
    QSet<QString> taken;
    const auto take = [&](const ChatMessage& message) {
        const auto key = chatMessageMergeKey(message);
        if (key) {
            if (taken.contains(*key)) return;
            taken.insert(*key);
        }
        merged.push_back(message);
    };
    // The fetched page goes first, so its version wins when a held message has the same key. For
    // older pages this order also puts them ahead of what is already on screen.
    for (const auto& message : kept) take(message);
    for (const auto& message : state().messages) take(message);

    if (pending.page <= 1) {
        next.page = 1;
        next.hasMore = hasMore;
    } else if (merged.size() <= kMemoryLimit) {
        next.page = pending.page;
        next.hasMore = hasMore;
    } else {
        // Past the limit the oldest messages are cut, and hasMore is set whatever the size of the
        // page, since there are now older messages than those held.
        merged = newest(std::move(merged), kMemoryLimit);
        next.page = pending.page;
        next.hasMore = true;
    }
    next.messages = merged;
    setState(std::move(next));
    write(merged, pending.identity);
}

void ChatRepository::applyIncoming(const ChatMessage& message, const std::optional<SessionIdentity>& identity,
                                   std::optional<qint64> sessionId) {
    if (m_disposed || identity != m_identity || !sessionId) return;
    // Compares an optional with a string, so a message without a session id matches nothing and is
    // dropped.
    if (message.sessionId != QString::number(*sessionId)) return;
    for (const auto& held : state().messages) {
        // Ids are compared kind by kind and one match is enough. Two absent ids do not match, so a
        // message without ids is appended.
        const bool sameId = held.id && message.id && *held.id == *message.id;
        const bool sameClient = held.clientMessageId && message.clientMessageId &&
                                *held.clientMessageId == *message.clientMessageId;
        const bool sameLocal = held.localId && message.localId && *held.localId == *message.localId;
        if (sameId || sameClient || sameLocal) return;
    }
    auto next = state();
    next.messages.push_back(message);
    next.messages = newest(std::move(next.messages), kMemoryLimit);
    setState(std::move(next));
    if (m_identity) write({message}, *m_identity);
}

void ChatRepository::sendText(qint64 sessionId, const QString& text) {
    if (m_disposed || !m_identity) return;
    auto sending = state();
    sending.sending = true;
    setState(sending);

    // The same id goes to the socket and into the copy below; it is how applySent and applyNotSent
    // find this copy again.
    const QString clientMessageId = chatClientMessageId();
    m_actions->sendText(clientMessageId, sessionId, text);

    ChatMessage copy;
    copy.messageType = kChatTextMessage;
    copy.content = text;
    copy.sessionId = QString::number(sessionId);
    // Taken from the injected clock, with milliseconds. isUnnumberedCopyOf later compares this
    // time with the echo's.
    copy.createdAt = chatLocalIsoTime(m_clock->currentDateTime());
    copy.senderRole = QStringLiteral("user");
    copy.isMine = true;
    copy.isRead = false;
    // Set to the client id as well, so an echo that returns only local_id still finds the copy.
    copy.localId = clientMessageId;
    copy.clientMessageId = clientMessageId;

    // Reads the state afresh instead of reusing the one above, so changes made by listeners or the
    // socket in between are kept.
    auto next = state();
    next.messages.push_back(copy);
    // Sending ends once the copy is in the list; the echo is not waited for.
    next.sending = false;
    setState(std::move(next));
    write({copy}, *m_identity);
}

// Replaces the local copy of a sent message with the service's version. The search goes from the
// surest sign to the weakest: client id, then local id, then equal content sent at nearly the same
// time. An echo that matches nothing is ignored and not appended.
void ChatRepository::applySent(const ChatMessage& echo, const std::optional<SessionIdentity>& identity) {
    if (m_disposed || identity != m_identity) return;
    const auto& held = state().messages;
    qsizetype match = -1;
    if (!isBlank(echo.clientMessageId)) {
        for (qsizetype i = 0; i < held.size() && match < 0; ++i) {
            if (held[i].isMine && held[i].clientMessageId == echo.clientMessageId) match = i;
        }
    }
    if (match < 0 && echo.localId) {
        for (qsizetype i = 0; i < held.size() && match < 0; ++i) {
            if (held[i].isMine && held[i].localId == echo.localId) match = i;
        }
    }
    // The search by content needs an echo with a service id, a session and some content, as
    // otherwise unrelated messages could look alike.
    if (match < 0 && hasServerId(echo) && echo.sessionId && hasContent(echo)) {
        for (qsizetype i = 0; i < held.size() && match < 0; ++i) {
            if (isUnnumberedCopyOf(held[i], echo)) match = i;
        }
    }
    if (match < 0) return;

    const ChatMessage& copy = held[match];
    ChatMessage replacing = echo;
    // A receipt may have arrived before the echo, so the read marks of the copy are carried over.
    // notSent is not: an echo read by parseChatMessage has it false, which clears an earlier mark.
    if (copy.isRead) replacing.isRead = true;
    if (copy.readAt) replacing.readAt = copy.readAt;
    // The echo keeps the sender's side: the service may omit the role on its own answer.
    replacing.isMine = true;
    replacing.senderRole = QStringLiteral("user");
    // The cache key contains the session, so it can change with the echo: a copy "client:0:cm_1_2"
    // answered in session 7 becomes "client:7:cm_1_2", and the old row has to be named for
    // removal. With equal keys there is no old row to name.
    const QString oldKey = chatMessageIdentityKey(copy);
    const QString newKey = chatMessageIdentityKey(replacing);

    auto next = state();
    next.messages[match] = replacing;
    setState(std::move(next));
    // The local copy's row goes with it, or a restart would show the message twice.
    if (m_identity) write({replacing}, *m_identity, oldKey != newKey ? QStringList{oldKey} : QStringList{});
}

void ChatRepository::applyNotSent(const QString& clientMessageId, const std::optional<SessionIdentity>& identity) {
    if (m_disposed || identity != m_identity || !m_identity || clientMessageId.isEmpty()) return;
    auto next = state();
    // A copy the service already numbered did arrive, whatever the queue says.
    const auto copy = std::ranges::find_if(next.messages, [&clientMessageId](const ChatMessage& held) {
        return held.isMine && held.clientMessageId == clientMessageId && !hasServerId(held);
    });
    // Nothing is published or written when the copy is missing or already marked, so repeated
    // notices have no effect.
    if (copy == next.messages.end() || copy->notSent) return;
    copy->notSent = true;
    // Copied out first because the iterator points into next, which is moved away on the following
    // line.
    const ChatMessage marked = *copy;
    setState(std::move(next));
    write({marked}, *m_identity);
}

void ChatRepository::applyReadReceipt(const ChatReadReceipt& receipt, const std::optional<SessionIdentity>& identity,
                                      std::optional<qint64> sessionId) {
    if (m_disposed || identity != m_identity || !sessionId || receipt.sessionId != QString::number(*sessionId)) return;
    auto next = state();
    for (auto& message : next.messages) {
        if (!message.isMine || message.isRead) continue;
        const auto id = decimalOf(message.id);
        // With a last id of 120, own messages 118 and 120 become read and 121 does not. A receipt
        // without a last id, or a message without a numeric id, sets no bound, so the message is
        // marked.
        if (receipt.lastMessageId && id && *id > *receipt.lastMessageId) continue;
        message.isRead = true;
        if (receipt.readAt) message.readAt = receipt.readAt;
    }
    setState(std::move(next));
}

void ChatRepository::write(QList<ChatMessage> messages, const SessionIdentity& identity, QStringList replacedKeys) {
    if (!m_cache) return;
    // The result is not awaited, so callers go on without waiting for storage. replacedKeys names
    // rows that the new messages supersede.
    [[maybe_unused]] auto writing = m_cache->writeMessages(std::move(messages), identity, std::move(replacedKeys));
}

CustomerServiceChatController::CustomerServiceChatController(std::shared_ptr<ChatSocket> socket,
                                                             std::shared_ptr<ChatRepository> repository,
                                                             std::shared_ptr<ChatSessionActions> actions,
                                                             ChatSessionController* sessions,
                                                             AuthSessionViewNotifier* sessionView,
                                                             std::shared_ptr<platform::Clock> clock, QObject* parent)
    : QObject(parent),
      m_socket(std::move(socket)),
      m_repository(std::move(repository)),
      m_actions(std::move(actions)),
      m_sessions(sessions),
      m_sessionView(sessionView),
      m_buffer(std::move(clock), [this](QList<Incoming> items) { flushIncoming(std::move(items)); }) {
    // Must come before subscribe(), which makes no connection without an identity.
    m_identity = currentIdentity();
    subscribe();
    if (m_sessionView) {
        connect(m_sessionView, &platform::NotifierBase::changed, this, [this] {
            const auto identity = currentIdentity();
            if (identity == m_identity) return;
            m_identity = identity;
            subscribe();
        });
    }
}

// dispose() can run twice, from the provider's hook and from here, so it has to remain repeatable.
CustomerServiceChatController::~CustomerServiceChatController() { dispose(); }

std::optional<SessionIdentity> CustomerServiceChatController::currentIdentity() const {
    return m_sessionView ? sessionIdentityOf(m_sessionView->state()) : std::nullopt;
}

void CustomerServiceChatController::subscribe() {
    // Cuts the previous connection first, or an account change would leave two and deliver every
    // event twice.
    QObject::disconnect(m_subscription);
    if (!m_identity || m_buffer.isDisposed()) return;
    // Captured by value, so events keep the account they were subscribed for even after m_identity
    // changes.
    const auto identity = m_identity;
    m_subscription = connect(m_socket.get(), &ChatSocket::eventReceived, this,
                             [this, identity](const ChatSocketEvent& event) { onSocketEvent(event, identity); });
}

void CustomerServiceChatController::onSocketEvent(const ChatSocketEvent& event,
                                                  const std::optional<SessionIdentity>& identity) {
    // The view may already show another account while the old connection is still in place; its
    // events are dropped here.
    if (identity != currentIdentity()) return;
    // Read when the event arrives and stored with a buffered message, so applyIncoming checks
    // against the session open at that moment and not at the later flush.
    const auto sessionId = m_sessions ? m_sessions->state().sessionId : std::nullopt;
    switch (event.kind) {
    case ChatSocketEvent::Kind::messageReceived:
        if (event.message) m_buffer.add({*event.message, identity, sessionId});
        break;
    case ChatSocketEvent::Kind::messageSent:
        if (event.message) m_repository->applySent(*event.message, identity);
        break;
    case ChatSocketEvent::Kind::readReceipt:
        if (event.receipt) m_repository->applyReadReceipt(*event.receipt, identity, sessionId);
        break;
    case ChatSocketEvent::Kind::historyPage:
        m_repository->applyHistoryPage(event.messages, identity);
        break;
    case ChatSocketEvent::Kind::messageNotSent:
        // For this kind of event the text holds the client message id.
        m_repository->applyNotSent(event.text, identity);
        break;
    default:
        break;
    }
}

void CustomerServiceChatController::sendText(qint64 sessionId, const QString& text) {
    m_repository->sendText(sessionId, text);
}

QCoro::Task<void> CustomerServiceChatController::enterSession(qint64 sessionId) {
    return m_repository->enterSession(sessionId);
}

void CustomerServiceChatController::loadMore(qint64 sessionId) { m_repository->loadMore(sessionId); }

void CustomerServiceChatController::markRead(qint64 lastMessageId, qint64 sessionId) {
    m_actions->markRead(lastMessageId, sessionId);
}

void CustomerServiceChatController::flushIncoming(QList<Incoming> items) {
    // Items are applied in the order given, each with its own account, so those buffered before an
    // account change are refused by the repository.
    for (const auto& item : items) m_repository->applyIncoming(item.message, item.identity, item.sessionId);
}

void CustomerServiceChatController::dispose() {
    // Disconnects before disposing of the buffer, so that no event can be added to it afterwards.
    QObject::disconnect(m_subscription);
    m_buffer.dispose();
}

const platform::Provider<ChatSessionActions> chatSessionActionsProvider{
    QStringLiteral("chatSessionActions"),
    [](platform::ProviderRef& ref) { return std::make_shared<ChatSessionActions>(ref.read(chatSocketProvider)); }};

const platform::Provider<ChatRepository> chatRepositoryProvider{
    QStringLiteral("chatRepository"), [](platform::ProviderRef& ref) {
        auto repository = std::make_shared<ChatRepository>(
            ref.read(chatSessionActionsProvider), ref.read(chatCacheProvider), ref.read(chatSessionControllerProvider).get(),
            ref.read(authSessionViewProvider).get(), ref.read(chatClockProvider));
        ref.onDispose([raw = repository.get()] { raw->dispose(); });
        return repository;
    }};

const platform::Provider<CustomerServiceChatController> customerServiceChatControllerProvider{
    QStringLiteral("customerServiceChatController"), [](platform::ProviderRef& ref) {
        auto controller = std::make_shared<CustomerServiceChatController>(
            ref.read(chatSocketProvider), ref.read(chatRepositoryProvider), ref.read(chatSessionActionsProvider),
            ref.read(chatSessionControllerProvider).get(), ref.read(authSessionViewProvider).get(),
            ref.read(chatClockProvider));
        ref.onDispose([raw = controller.get()] { raw->dispose(); });
        return controller;
    }};

}  // namespace corvane
