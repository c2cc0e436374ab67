/*
 * Shows the user's drama projects as a grid of cards under filter tabs and a search field, and
 * handles opening, renaming and deleting from a card. Tabs and search only change the query:
 * refresh() passes it to the notifier, whose changed signal makes refreshList() rebuild the list
 * from the new state. Scrolling near the end, or a list too short to scroll, asks the notifier for
 * more. The card actions are free coroutines given the page and the provider scope; rename and
 * delete check both after a wait before they go on.
 */
#include "app/shell/pages/my_dramas_page.h"

#include "app/account/root_scope_providers.h"
#include "app/core/crash_report_zone.h"
#include "app/core/uuid_v4.h"
#include "app/discover/dramas_repository.h"
#include "app/shell/navigation/workbench_entry.h"
#include "app/ui/app_theme.h"
#include "app/ui/shell_clock.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_confirm_dialog.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/app_empty_state.h"
#include "app/ui/widgets/app_error_state.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_layout_items.h"
#include "app/ui/widgets/app_loading_indicator.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/ui/widgets/app_search_field.h"
#include "app/ui/widgets/app_snack_bar.h"
#include "app/ui/widgets/app_text_field.h"
#include "app/ui/widgets/app_tween.h"
#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/active_workbench_session_store.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_trace.h"
#include "app/workbench/core/workbench_v2_project_repository.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// The order is the tab order, and index i here belongs to m_tabs[i]; the constructor and
// refreshTabs() both rely on that.
constexpr std::array<DramaFilter, 3> kFilters{DramaFilter::all, DramaFilter::draft, DramaFilter::completed};

QString filterTitle(DramaFilter filter) {
    switch (filter) {
    case DramaFilter::all:
        return QStringLiteral("全部");
    case DramaFilter::draft:
        return QStringLiteral("制作中");
    case DramaFilter::completed:
        return QStringLiteral("已完成");
    }
    return {};
}

// A filter tab: the accent fill fades in over 160 ms when it becomes the selected one.
class DramaFilterTab : public AppPressable {
public:
    DramaFilterTab(const QString& title, QWidget* parent)
        : AppPressable(nullptr, parent), m_title(title), m_selection(new AppTween(0.0, 160, this)) {
        setSemanticLabel(title);
        setMotionEnabled(false);
        // Half of the fixed height of 34, which makes the ends full half circles like the pill
        // drawn in paintEvent().
        setBorderRadius(17);
        setFixedHeight(34);
        // update() is overloaded, and qOverload<> picks the version without arguments. Each step
        // of the tween thus causes a repaint.
        connect(m_selection, &AppTween::valueChanged, this, qOverload<>(&QWidget::update));
    }
    // The flag flips at once, so border, text colour and weight change on the next paint; only the
    // fill follows the tween.
    void setSelected(bool selected) {
        m_selected = selected;
        m_selection->animateTo(selected ? 1.0 : 0.0);
        update();
    }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override {
        // Measured in the bold weight of the selected state even when unselected, so a tab keeps
        // its width when it is chosen. The extra 36 is 18 on each side: a title 28 wide gives a
        // tab of 64.
        const QFontMetrics metrics(appTheme().text.body.withWeight(700).font());
        return {metrics.horizontalAdvance(m_title) + 36, 34};
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        AppPressable::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = appTheme();
        const qreal t = m_selection->as<qreal>();
        QPainterPath pill;
        // Inset by half a pixel so that the one pixel outline falls on whole pixels and is not
        // clipped at the edge.
        pill.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
        QColor fill = theme.status.accent();
        // The fill peaks at 16% opacity; halfway through the fade, with t at 0.5, it is at 8%.
        fill.setAlphaF(0.16 * t);
        p.fillPath(pill, fill);
        QColor edge = m_selected ? theme.status.accent() : theme.status.border();
        p.setPen(QPen(edge, 1.0));
        p.drawPath(pill);
        const AppTextStyle style = theme.text.body.withWeight(m_selected ? 700 : 500)
                                       .withColor(m_selected ? theme.status.accent() : theme.status.mutedText());
        p.setFont(style.font());
        p.setPen(style.color);
        p.drawText(rect(), Qt::AlignCenter, m_title);
    }

private:
    QString m_title;
    AppTween* m_selection;
    bool m_selected = false;
};

// The body of "重命名项目": one line prefilled with the name, at most 100 characters.
class ProjectRenameDialog : public AppDialog {
public:
    static constexpr char kInputKey[] = "my-dramas-rename-input";

    // Delegates so that the buttons exist before the base class is constructed: AppDialog needs
    // them in its config, and the private constructor needs the same pointers to connect them.
    explicit ProjectRenameDialog(const QString& name)
        : ProjectRenameDialog(name, new AppButton(QStringLiteral("取消"), AppButtonVariant::text, AppButtonSize::medium),
                              new AppButton(QStringLiteral("保存"), AppButtonVariant::primary, AppButtonSize::medium)) {}

private:
    ProjectRenameDialog(const QString& name, AppButton* cancel, AppButton* save)
        : AppDialog(AppDialogConfig{.title = QStringLiteral("重命名项目"),
                                    .body = nullptr,
                                    .actions = {cancel, save},
                                    .scrollable = false,
                                    .closeButton = nullptr,
                                    .fullScreenOnNarrow = false,
                                    .useAppSurface = false}) {
        setObjectName(QStringLiteral("my-dramas-rename-dialog"));
        // A name beyond the limit is cut before it reaches the field, so the initial text already
        // obeys maxLength.
        auto* field = new AppTextField({.initialText = name.left(kProjectNameMaxLength),
                                        .hint = QStringLiteral("请输入项目名称"),
                                        .autofocus = true,
                                        .maxLength = kProjectNameMaxLength,
                                        .counterText = QString(),
                                        .minLines = 1,
                                        .maxLines = 1});
        field->setObjectName(QString::fromLatin1(kInputKey));
        setBody(field);
        cancel->setObjectName(QStringLiteral("my-dramas-rename-cancel"));
        save->setObjectName(QStringLiteral("my-dramas-rename-save"));
        connect(cancel, &AppButton::clicked, this, [this] { AppDialogRoute::popFrom(this); });
        // Pops the raw text; renameProjectFromCard() does the trimming. Cancel pops no value,
        // which the caller treats like an empty name.
        connect(save, &AppButton::clicked, this, [this, field] { AppDialogRoute::popFrom(this, QVariant(field->text())); });
    }
};

}  // namespace

// These names go into the object names of the tabs and are not the status sent with a query: draft
// is "draft" here but "active" in statusOf().
QString toString(DramaFilter filter) {
    switch (filter) {
    case DramaFilter::all:
        return QStringLiteral("all");
    case DramaFilter::draft:
        return QStringLiteral("draft");
    case DramaFilter::completed:
        return QStringLiteral("completed");
    }
    return {};
}

// An empty result means no restriction by status, which is how the "all" tab asks for everything.
std::optional<QString> statusOf(DramaFilter filter) {
    switch (filter) {
    case DramaFilter::all:
        return std::nullopt;
    case DramaFilter::draft:
        return QStringLiteral("active");
    case DramaFilter::completed:
        return QStringLiteral("completed");
    }
    return std::nullopt;
}

int myDramasGridColumns(int width) {
    if (width < 600) return 2;
    // n columns of 300 with gaps of 20 need 320n - 20 pixels, hence the 20 added before dividing.
    // A width of 1260 gives 1280 / 320 = 4 columns, while 1259 still gives 3. At 600 the quotient
    // is 1 and is raised to 2; from 1900 on the result stays at 6.
    return std::clamp(int(std::floor((width + 20) / 320.0)), 2, 6);
}

qreal myDramasCardAspectRatio(bool compact) { return compact ? 82.0 / 95.0 : 50.0 / 41.0; }

void showMyDramasMessage(QWidget* page, platform::ProviderRef ref, const QString& message) {
    AppSnackBar::show(page, message, *ref.read(shellClockProvider), std::chrono::seconds(4));
}

QCoro::Task<void> openProjectFromCard(QWidget* page, platform::ProviderRef ref, MyDramaProject item) {
    int step = item.resumeStep;
    // A resume step outside 1 to 4 falls back to the step of the workflow, and to 1 if that has no
    // number. So a resumeStep of 0 with an unnumbered workflow step opens step 1.
    if (step < 1 || step > 4) step = stepNumber(item.workflow.step).value_or(1);
    try {
        co_await openProjectInWorkbench(page, item.name, item.projectId, ref, step);
    } catch (...) {
        (void)workbenchTrace(QStringLiteral("my_dramas.card_tap.error"),
                       {{QStringLiteral("projectId"), QString::number(item.projectId)},
                        {QStringLiteral("step"), QString::number(step)}});
        throw;
    }
}

QCoro::Task<void> renameProjectFromCard(QWidget* page, platform::ProviderRef ref, MyDramaProject item) {
    QPointer<QWidget> mounted(page);
    const auto answer = co_await showAppDialog<QString>(page, new ProjectRenameDialog(item.name));
    const QString name = answer.value_or(QString()).trimmed();
    // Covers a cancelled dialog, an empty field and a name of blanks only, since all three end up
    // as an empty string after trimming.
    if (name.isEmpty() || !mounted || !ref.mounted()) co_return;
    try {
        const auto repository = ref.read(workbenchV2ProjectRepositoryProvider);
        co_await repository->updateProjectTitle(item.projectId, name);
        // The new title has been accepted by now; leaving here only skips the reload of a list
        // that is no longer shown.
        if (!mounted || !ref.mounted()) co_return;
        const auto notifier = ref.read(myDramasNotifierProvider);
        co_await notifier->reloadCurrent();
    } catch (const std::exception&) {
        if (mounted && ref.mounted()) showMyDramasMessage(mounted, ref, kRenameFailedMessage);
    }
}

// Works in stages: preflight, question, deletion, then local cleanup. Each stage needs the answer
// of the one before, and a failure or refusal ends the flow with the card still in place. The item
// is taken by value because the card it came from may be rebuilt during a wait.
QCoro::Task<void> deleteProjectFromCard(QWidget* page, platform::ProviderRef ref, MyDramaProject item) {
    QPointer<QWidget> mounted(page);
    const auto repo = ref.read(dramasRepoProvider);
    const AppResult<ProjectDeletePreflight> preflight = co_await repo->deletePreflight(item.projectId);
    if (!mounted || !ref.mounted()) co_return;
    if (preflight.isFailure()) {
        showMyDramasMessage(mounted, ref, preflight.error().userMessage());
        co_return;
    }
    const ProjectDeletePreflight answer = preflight.value();
    if (!answer.deletable) co_return;
    // The confirmation type only selects the wording of the question; the steps that follow are
    // the same for both.
    const bool pending = answer.confirmationType == QStringLiteral("pending_publication");
    const std::optional<bool> confirmed = co_await showAppConfirmDialog(
        mounted, {.title = QStringLiteral("删除项目"),
                  .message = pending ? kDeletePendingPublicationMessage : kDeleteNormalMessage,
                  .confirmLabel = QStringLiteral("删除"),
                  .destructive = true});
    // A dismissed dialog yields no value, which differs from true and so counts as a refusal.
    if (confirmed != true || !mounted || !ref.mounted()) co_return;
    const AppResult<ProjectDeletion> deletion =
        co_await repo->deleteProject(generateUuidV4(), answer.projectVersion, item.projectId);
    if (!mounted || !ref.mounted()) co_return;
    if (deletion.isFailure()) {
        showMyDramasMessage(mounted, ref, deletion.error().userMessage());
        co_return;
    }
    // A successful result alone is not proof of deletion: the answer can still say that the
    // project was not deleted, and then the card must stay.
    if (!deletion.value().deleted) {
        showMyDramasMessage(mounted, ref, kDeleteUnfinishedMessage);
        co_return;
    }
    ref.read(myDramasNotifierProvider)->removeProject(item.projectId);
    const QString userId = ref.read(workbenchUserIdProvider)->operator()().value_or(QString()).trimmed();
    // Without a user id there is no key to look up the stored session with, so the cleanup is
    // skipped; the project itself is already deleted.
    if (userId.isEmpty()) co_return;
    const auto store = ref.read(activeWorkbenchSessionStoreProvider);
    co_await store->forgetDeletedActiveSession(userId, item.projectId);
}

// Builds the controls and the list, then connects the signals, and finally shows whatever state
// the notifier already holds. It does not call refresh() itself; that happens on a filter change,
// a search or a retry.
MyDramasPage::MyDramasPage(platform::ProviderRef ref, QWidget* parent)
    : QWidget(parent),
      m_ref(ref),
      m_notifier(ref.read(myDramasNotifierProvider)),
      m_clock(ref.read(shellClockProvider).get()) {
    setObjectName(QString::fromLatin1(kKey));
    const AppTheme& theme = appTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 28, 32, 0);
    column->setSpacing(0);

    m_title = appLabel(QStringLiteral("我的短剧"), theme.text.heading.withColor(theme.status.lightText()), this);
    m_title->setObjectName(QStringLiteral("my-dramas-title"));
    column->addWidget(m_title);
    column->addSpacing(18);

    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(10);
    for (std::size_t i = 0; i < kFilters.size(); ++i) {
        const DramaFilter filter = kFilters[i];
        auto* tab = new DramaFilterTab(filterTitle(filter), this);
        tab->setObjectName(filterKey(filter));
        connect(tab, &AppPressable::tapped, this, [this, filter] { selectFilter(filter); });
        tabs->addWidget(tab);
        m_tabs[i] = tab;
    }
    m_search = new AppSearchField({.controller = nullptr, .hint = QStringLiteral("搜索项目名称")}, this);
    m_search->setObjectName(QString::fromLatin1(kSearchKey));
    m_search->setFixedSize(320, 38);
    connect(m_search, &AppSearchField::changed, this, [this] { onSearchChanged(); });
    m_controls = new QGridLayout;
    m_controls->setHorizontalSpacing(10);
    m_controls->setVerticalSpacing(14);
    m_controls->addLayout(tabs, 0, 0);
    // The empty middle column absorbs the spare width and pushes the search field in column 2 to
    // the right edge.
    m_controls->setColumnStretch(1, 1);
    placeSearch();
    column->addLayout(m_controls);
    column->addSpacing(20);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QString::fromLatin1(kScrollKey));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("my-dramas-list"));
    list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(list);
    m_listLayout->setContentsMargins(0, 0, 0, 24);
    m_scroll->setWidget(list);
    applyAppScrollStyle(m_scroll);
    column->addWidget(m_scroll, 1);

    // Handles are kept so that the destructor can cut these connections itself.
    m_connections.push_back(connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
                                    [this] { onScrolled(); }));
    m_connections.push_back(
        connect(m_notifier.get(), &platform::NotifierBase::changed, this, [this] { refreshList(); }));
    refreshTabs();
    refreshList();
}

MyDramasPage::~MyDramasPage() {
    // The child widgets are destroyed in the QWidget destructor, after the members here. A scroll
    // bar or notifier signal arriving then would run a lambda on members that no longer exist.
    for (const auto& connection : m_connections) disconnect(connection);
    m_debounce.cancel();
}

QString MyDramasPage::filterKey(DramaFilter filter) { return QStringLiteral("drama-filter-") + toString(filter); }

QString MyDramasPage::searchText() const { return m_search->text(); }

void MyDramasPage::run(QCoro::Task<void> task) { runInZone(std::move(task)); }

QCoro::Task<void> MyDramasPage::refresh() {
    // The query is read from the page when the call is made, and the handle is copied into the
    // coroutine frame, so nothing after that goes through `this` if the page is destroyed during
    // the wait.
    const auto notifier = m_notifier;
    auto refreshing = notifier->refresh(searchText(), statusOf(m_filter));
    co_await std::move(refreshing);
}

void MyDramasPage::selectFilter(DramaFilter filter) {
    // A tap on the tab already selected neither repaints nor queries again.
    if (filter == m_filter) return;
    m_filter = filter;
    // The tabs change at once and do not wait for the result of the query.
    refreshTabs();
    if (m_ref.mounted()) run(refresh());
}

void MyDramasPage::refreshTabs() {
    for (std::size_t i = 0; i < kFilters.size(); ++i) {
        auto* tab = static_cast<DramaFilterTab*>(m_tabs[i]);
        tab->setSelected(kFilters[i] == m_filter);
    }
}

void MyDramasPage::onSearchChanged() {
    // The text is not captured here: refresh() reads it when the timer fires, so the query uses
    // what the field holds by then.
    m_debounce = m_clock->singleShot(kSearchDebounce, this, [this] {
        if (m_ref.mounted()) run(refresh());
    });
}

void MyDramasPage::refreshList() {
    const MyDramasState state = m_notifier->state();
    // m_shown is empty before the first call, so that one builds in any case. Later, a
    // notification with an equal state keeps the existing widgets, and with them the scroll
    // position.
    if (m_shown && *m_shown == state) return;
    m_shown = state;
    clearLayoutItems(m_listLayout);
    // Must follow the clearing: applyColumns() also runs on resize and takes null to mean that
    // there is no grid, as while loading or after an error.
    m_grid = nullptr;
    if (state.isLoading()) {
        auto* loading = new AppLoadingIndicator(QString(), 40);
        loading->setObjectName(QString::fromLatin1(kLoadingKey));
        m_listLayout->addWidget(loading, 1);
        return;
    }
    if (state.isError()) {
        auto* error = new AppErrorState(state.message, QStringLiteral("重试"), [this] {
            if (m_ref.mounted()) run(refresh());
        });
        error->setObjectName(QString::fromLatin1(kErrorKey));
        m_listLayout->addWidget(error, 1);
        return;
    }
    const auto* items = state.dataValue();
    if (!items || items->empty()) {
        auto* empty = new AppEmptyState(QStringLiteral("暂无作品"), AppGlyph::movie,
                                        QStringLiteral("开始创作后，作品会出现在这里"));
        empty->setObjectName(QString::fromLatin1(kEmptyKey));
        m_listLayout->addWidget(empty, 1);
    } else {
        QPointer self(this);
        // Turns a card coroutine into a callback for the grid. The callback checks the page and
        // the scope at the moment of the tap, then run() starts the task. The card passes its item
        // by reference, but the coroutines take it by value, so it outlives a rebuild of the grid.
        const auto action = [self](auto body) {
            return [self, body](const MyDramaProject& item) {
                if (self && self->m_ref.mounted()) self->run(body(self.data(), self->m_ref, item));
            };
        };
        // The column count and spacing given here are only starting values; applyColumns()
        // replaces them as soon as the grid is in the layout.
        m_grid = new DramaWorkGrid(*items, {.variant = DramaWorkCardVariant::myDramas,
                                            .columns = 2,
                                            .columnSpacing = 20,
                                            .rowSpacing = 20,
                                            .childAspectRatio = myDramasCardAspectRatio(isCompact()),
                                            .onOpen = action(openProjectFromCard),
                                            .onDelete = action(deleteProjectFromCard),
                                            .onRename = action(renameProjectFromCard)});
        m_listLayout->addWidget(m_grid);
        m_listLayout->addStretch(1);
        applyColumns();
    }
    // Reached for an empty list as well as a filled one; loading and error return earlier, as they
    // have nothing to extend.
    scheduleFillCheck();
}

void MyDramasPage::placeSearch() {
    // Beside the tabs on a wide page, under them on a narrow one.
    const bool below = isCompact();
    // The flag may already match before the field has been placed at all, so indexOf() makes sure
    // that the first call, from the constructor, really adds it.
    if (m_searchBelow == below && m_controls->indexOf(m_search) >= 0) return;
    m_searchBelow = below;
    m_controls->removeWidget(m_search);
    if (below) {
        m_controls->addWidget(m_search, 1, 0, 1, 3, Qt::AlignLeft);
    } else {
        m_controls->addWidget(m_search, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void MyDramasPage::applyColumns() {
    if (!m_grid) return;
    // The width of the viewport, not of the page, as the margins leave less room for cards. With
    // 1000 pixels here the grid gets 1020 / 320, rounded down to 3 columns.
    const int width = m_scroll->viewport()->width();
    const bool compact = isCompact();
    m_grid->setColumns(myDramasGridColumns(width), compact ? 12 : 20, myDramasCardAspectRatio(compact));
}

void MyDramasPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool compact = isCompact();
    // The wide values repeat those set in the constructor, so a page that grows back returns to
    // its first look.
    layout()->setContentsMargins(compact ? 16 : 32, compact ? 20 : 28, compact ? 16 : 32, 0);
    placeSearch();
    applyColumns();
    // The viewport follows the layout a turn later; the columns follow it then.
    QTimer::singleShot(0, this, [self = QPointer(this)] {
        if (self) self->applyColumns();
    });
}

// A list that fits in the viewport cannot be scrolled, so onScrolled() would not get a chance to
// load the rest. If loadMore() brings a new state, refreshList() schedules this check again, which
// repeats until the list overflows or the notifier has no more.
void MyDramasPage::scheduleFillCheck() {
    QPointer self(this);
    // Deferred by one turn of the event loop because the scroll range is not up to date until the
    // new widgets have been laid out.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_ref.mounted() || !self->m_notifier->state().isData()) return;
        const auto& notifier = *self->m_notifier;
        if (!notifier.canLoadMore() || notifier.loadingMore()) return;
        if (self->m_scroll->verticalScrollBar()->maximum() > 0) return;
        self->run(self->m_notifier->loadMore());
    });
}

void MyDramasPage::onScrolled() {
    // The bar reports each small movement, so the loadingMore() test keeps one scroll towards the
    // end from requesting the next batch many times over.
    if (!m_ref.mounted() || !m_notifier->canLoadMore() || m_notifier->loadingMore()) return;
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    // The distance left to the end: with a maximum of 1000 and a value of 900 it is 100. A list
    // that fits has a maximum of 0 and gives 0.
    const int remaining = std::max(0, bar->maximum() - bar->value());
    if (remaining < kLoadMoreDistance) run(m_notifier->loadMore());
}

}  // namespace corvane
