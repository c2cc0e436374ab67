#pragma once

#include "app/ui/minutes_seconds.h"
#include "app/chat/chat_protocol.h"
#include "app/chat/chat_repository.h"
#include "app/chat/chat_session_controller.h"
#include "platform/provider_scope.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace corvane {

class AppIconButton;
class AppInlineNotice;
class AvatarUrlNotifier;


// The drawer's width on a screen of the width: 600 px at 1920 and up, in proportion below.
int customerServiceDrawerWidth(int screenWidth);

// One message: the service's on the left with its avatar first, the user's on the right.
class ChatBubble : public QWidget {
    Q_OBJECT

public:
    static constexpr char kSurfaceKey[] = "chat-bubble-surface";
    static constexpr char kContentKey[] = "chat-bubble-content";
    static constexpr char kMetaKey[] = "chat-bubble-meta";
    // Under the user's own message that never reached the service, in place of the read state.
    static constexpr char kNotSentKey[] = "chat-bubble-not-sent";

    // maxBubbleWidth: 60 % of the screen, less when the row has less room.
    ChatBubble(const ChatMessage& message, std::optional<QString> avatarUrl, int maxBubbleWidth,
               QWidget* parent = nullptr);

    // "HH:mm" of a local ISO-8601 time; "" when it cannot be read.
    static QString timeLabel(const QString& createdAt);

    bool isMine() const { return m_mine; }
    const ChatMessage& message() const { return m_message; }

private:
    QWidget* buildAvatar(const std::optional<QString>& avatarUrl);
    QWidget* buildContent();

    ChatMessage m_message;
    bool m_mine;
};

// The text field with its send button; the panel says whether it may be used.
class CustomerServiceComposer : public QWidget {
    Q_OBJECT

public:
    static constexpr char kFieldKey[] = "customer-service-composer-field";
    static constexpr char kSendKey[] = "customer-service-composer-send";
    static constexpr int kMaxLines = 4;

    explicit CustomerServiceComposer(QWidget* parent = nullptr);

    void setEnabledFlag(bool enabled);
    void setSending(bool sending);
    bool hasText() const { return m_hasText; }
    QPlainTextEdit* field() const { return m_field; }
    AppIconButton* sendButton() const { return m_send; }
    void submit();

signals:
    void sendRequested(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void fitHeight();

    QPlainTextEdit* m_field;
    AppIconButton* m_send;
    bool m_enabled = false;
    bool m_sending = false;
    bool m_hasText = false;
};

// The chat drawer's body: the failure banner, the messages and the composer. It holds no chat
// data: it reads the session and message states and calls their controllers.
class CustomerServicePanel : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "customer-service-panel";
    static constexpr char kBannerKey[] = "customer-service-banner";
    static constexpr char kListKey[] = "customer-service-message-list";
    static constexpr char kEmptyKey[] = "customer-service-empty";
    static constexpr char kJumpKey[] = "customer-service-jump-to-latest";
    static constexpr int kPagingEdge = 50;
    static constexpr int kPagingThrottleMs = 300;
    static constexpr int kJumpDistance = 100;

    CustomerServicePanel(std::shared_ptr<ChatSessionController> sessions,
                         std::shared_ptr<CustomerServiceChatController> chat, std::shared_ptr<ChatRepository> repository,
                         std::shared_ptr<AvatarUrlNotifier> avatar, std::shared_ptr<platform::Clock> clock,
                         QWidget* parent = nullptr);
    ~CustomerServicePanel() override;

    void startSessionOnce();
    void sendText(const QString& text);
    void scrollToBottom();
    void markReadLatest();

    CustomerServiceComposer* composer() const { return m_composer; }
    QScrollArea* list() const { return m_scroll; }
    AppInlineNotice* banner() const { return m_banner; }
    bool showsJumpButton() const { return m_showJump; }
    QList<ChatBubble*> bubbles() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onSessionState();
    void onMessages();
    void rebuildList();
    void onScrolled();
    void placeJumpButton();
    void refreshComposer();
    void setScrollValue(int value);
    void applyPendingScroll();

    std::shared_ptr<ChatSessionController> m_sessions;
    std::shared_ptr<CustomerServiceChatController> m_chat;
    std::shared_ptr<ChatRepository> m_repository;
    std::shared_ptr<AvatarUrlNotifier> m_avatar;
    std::shared_ptr<platform::Clock> m_clock;

    AppInlineNotice* m_banner;
    QWidget* m_empty;
    QScrollArea* m_scroll;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    AppIconButton* m_jump;
    CustomerServiceComposer* m_composer;
    QVariantAnimation* m_scrollAnimation;

    struct ScrollAnchor {
        QString key;  // the message's merge key
        int offset = 0;
    };

    std::optional<CustomerServiceState> m_lastState;
    // Where the list goes once its new rows are laid out: the reader's place, or the end.
    std::optional<ScrollAnchor> m_pendingAnchor;
    bool m_pendingBottom = false;
    bool m_olderPageRequested = false;
    bool m_scrollScheduled = false;
    QList<ChatMessage> m_shownMessages;
    bool m_showJump = false;
    std::optional<qint64> m_lastPageRequestMs;  // on the clock's monotonic time
    bool m_started = false;
    bool m_left = false;
    bool m_firstShown = false;
    int m_builtWidth = -1;
    bool m_programmaticScroll = false;
};

// What the drawer holds while it exists: a new panel each time the drawer opens, gone when it
// closes, so every opening enters the session afresh.
class CustomerServiceChatHost : public QWidget {
    Q_OBJECT

public:
    CustomerServiceChatHost(platform::ProviderRef ref, QWidget* parent = nullptr);

    void setOpen(bool open);
    CustomerServicePanel* panel() const { return m_panel; }

private:
    platform::ProviderRef m_ref;
    QPointer<CustomerServicePanel> m_panel;
};

}  // namespace corvane
