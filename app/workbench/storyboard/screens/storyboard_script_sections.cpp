/*
 * Shows the episodes' shots as cards and turns clicks, typing and drags into calls on the
 * StoryboardStepActions callbacks. setEpisodes brings in the data, and rebuild throws the whole
 * body away and builds it again from the members, so a change of state is stored first and drawn
 * by a rebuild after it. Typed text, open editors, local order and selection live in members keyed
 * by shot or episode, which is how they outlast a rebuild. The coroutines check a QPointer after
 * waiting, since the section may be destroyed meanwhile. Typing is the exception to rebuilding: it
 * only updates the stored edits.
 */
#include "app/workbench/storyboard/screens/storyboard_script_sections.h"

#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_text_field.h"
#include "app/workbench/kit/workbench_command_feedback.h"
#include "app/workbench/kit/workbench_confirm_dialogs.h"
#include "app/workbench/kit/workbench_icons.h"
#include "app/workbench/storyboard/screens/storyboard_card_model.h"
#include "app/workbench/storyboard/screens/storyboard_screen_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {

// These labels are also keys: shotFieldTexts writes them, buildShotCard picks the editable rows by
// them and changedShotFields looks the edits up by them, so the three must keep using the same
// constants.
const QString kVisual = QStringLiteral("画面");
const QString kDialogue = QStringLiteral("台词");
const QString kDuration = QStringLiteral("推荐时长");
const QString kKeepOne = QStringLiteral("每集至少保留一个分镜");
const QString kMutationFailed = QStringLiteral("分镜操作失败，请稍后重试");

// The names come in the order of assets, not of ids, and an id without an asset is left out:
// assets 7 "A" and 3 "B" with ids {3, 7} give "A、B".
QString namesOf(const std::vector<WorkbenchAsset>& assets, const std::vector<std::int64_t>& ids) {
    QStringList names;
    for (const auto& asset : assets)
        if (std::find(ids.begin(), ids.end(), asset.id.toLongLong()) != ids.end()) names << asset.name;
    return names.join(QStringLiteral("、"));
}

// Whole seconds go through an integer, so 5.0 reads "5 秒" and a large number is not written with
// an exponent; 2.5 reads "2.5 秒".
QString secondsText(double seconds) {
    return (seconds == std::floor(seconds) ? QString::number(static_cast<std::int64_t>(seconds)) : QString::number(seconds)) +
           QStringLiteral(" 秒");
}

bool applied(const WorkbenchCommandOutcome<>& outcome) { return outcome.status == WorkbenchCommandStatus::applied; }

// A shot's text card: amber while selected, fainter amber while edited.
class ShotCardFrame final : public QWidget {
public:
    ShotCardFrame(bool selected, bool editing, QWidget* parent) : QWidget(parent), m_selected(selected), m_editing(editing) {}
    // Set by buildShotCard only during a selection that is not being deleted; otherwise empty, and
    // a click does nothing here.
    std::function<void()> tapped;

protected:
    void paintEvent(QPaintEvent*) override {
        QColor border = QColor(255, 255, 255, 20);
        if (m_selected)
            border = kStoryboardAccent;
        else if (m_editing)
            border = QColor(201, 165, 106, 140);
        QPainter painter(this);
        paintStoryboardBox(painter, rect(), 10, kStoryboardBox, border);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The tap rebuilds the section, which only schedules this card for deletion, so the base
        // call below still runs on a live widget.
        if (tapped && event->button() == Qt::LeftButton) tapped();
        QWidget::mouseReleaseEvent(event);
    }

private:
    bool m_selected;
    bool m_editing;
};

// The vertical list of an episode's cards; a card dragged by more than a few pixels lands at the
// place nearest where it is let go.
class ShotList final : public QWidget {
public:
    ShotList(bool dragEnabled, std::function<void(int, int)> moved, QWidget* parent)
        : QWidget(parent), m_dragEnabled(dragEnabled), m_moved(std::move(moved)) {
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(10);
    }
    // Cards must be added in the order shown: a card's place in m_cards is the index handed to
    // m_moved, and reorder uses it as an index into shownShots.
    void addCard(QWidget* card) {
        card->installEventFilter(this);
        m_cards.push_back(card);
        m_column->addWidget(card);
    }

protected:
    // Follows one drag through press, move and release on the cards. Positions are mapped to the
    // list's coordinates, because the event gives them relative to the card.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* card = qobject_cast<QWidget*>(watched);
        const auto at = std::find(m_cards.begin(), m_cards.end(), card);
        // With dragging off the events pass through, so a card's tapped still gets its release
        // during a selection.
        if (at == m_cards.end() || !m_dragEnabled) return false;
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() != Qt::LeftButton) return false;
            m_from = static_cast<int>(at - m_cards.begin());
            m_pressY = card->mapTo(this, press->position().toPoint()).y();
            m_dragging = false;
            // Taken here so the moves and the release come to this card.
            event->accept();
            return true;
        } else if (event->type() == QEvent::MouseMove && m_from >= 0) {
            const int y = card->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint()).y();
            // Movement of up to 8 px still counts as a click. Once past that the drag stays on,
            // even if the pointer comes back.
            if (std::abs(y - m_pressY) > 8) m_dragging = true;
        } else if (event->type() == QEvent::MouseButtonRelease && m_from >= 0) {
            // Both marks are reset before anything else, so the next press starts afresh whichever
            // way this release ends.
            const int from = std::exchange(m_from, -1);
            if (!std::exchange(m_dragging, false)) return false;
            const int y = card->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint()).y();
            // The card whose centre is nearest wins. With centres at 50, 160 and 270 a release at
            // 200 is 150, 40 and 70 away, so to is 1. A tie keeps the upper card, and a release
            // below the list picks the last one.
            int to = 0;
            int best = std::numeric_limits<int>::max();
            for (std::size_t i = 0; i < m_cards.size(); ++i) {
                const int distance = std::abs(m_cards[i]->geometry().center().y() - y);
                if (distance < best) {
                    best = distance;
                    to = static_cast<int>(i);
                }
            }
            // May lead to a rebuild that replaces this list; from and to are plain numbers and
            // nothing of the list is read afterwards.
            if (m_moved) m_moved(from, to);
            return true;
        }
        return false;
    }

private:
    // Fixed for the life of the list; a rebuild makes a new list when dragging is to be switched
    // on or off.
    bool m_dragEnabled;
    std::function<void(int, int)> m_moved;
    QVBoxLayout* m_column;
    std::vector<QWidget*> m_cards;
    // Index of the pressed card, or -1 when no left press is being followed.
    int m_from = -1;
    // Height of the press in the list's own coordinates, so it compares directly with later moves.
    int m_pressY = 0;
    bool m_dragging = false;
};

AppButton* sectionButton(const QString& label, AppButtonVariant variant, const QString& key, QWidget* parent) {
    auto* button = new AppButton(label, variant, AppButtonSize::small, parent);
    button->setObjectName(key);
    return button;
}

// "添加分镜": the seconds of the new shot, 5 at first; "添加" stays put until it reads a whole
// number of at least 1.
QCoro::Task<std::optional<int>> askShotDuration(QWidget* context) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(storyboardLabel(QStringLiteral("推荐时长（秒）"), 13, 600, kStoryboardMuted, body));
    auto* field = new AppTextField({.initialText = QStringLiteral("5"), .keyboardType = AppKeyboardType::number}, body);
    QLineEdit* input = field->lineEdit();
    input->setObjectName(QStringLiteral("workbench-storyboard-add-duration"));
    column->addWidget(field);
    auto* cancel = new AppButton(QStringLiteral("取消"), AppButtonVariant::outline, AppButtonSize::medium);
    cancel->setObjectName(QStringLiteral("workbench-storyboard-add-cancel"));
    auto* add = new AppButton(QStringLiteral("添加"), AppButtonVariant::primary, AppButtonSize::medium);
    add->setObjectName(QStringLiteral("workbench-storyboard-add-confirm"));
    auto* dialog = new AppDialog({.title = QStringLiteral("添加分镜"), .body = body, .actions = {cancel, add}});
    dialog->setObjectName(QStringLiteral("workbench-storyboard-add-dialog"));
    // Closes without a value, while "添加" hands the seconds over.
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { AppDialogRoute::popFrom(dialog); });
    QObject::connect(add, &QAbstractButton::clicked, dialog, [dialog, input] {
        bool ok = false;
        // The text is trimmed and must be a whole number: " 12 " gives 12, while "2.5" or an empty
        // field leaves ok false and the dialog open.
        const int seconds = input->text().trimmed().toInt(&ok);
        if (ok && seconds >= 1) AppDialogRoute::popFrom(dialog, QVariant(seconds));
    });
    auto asked = showAppDialog<int>(context, dialog);
    const std::optional<int> seconds = co_await std::move(asked);
    co_return seconds;
}

}  // namespace

// Gives the first field with this label, or an empty string when there is none.
QString ShotFieldTexts::value(const QString& label) const {
    for (const auto& [name, text] : fields)
        if (name == label) return text;
    return {};
}

ShotFieldTexts shotFieldTexts(const ScriptShot& shot, const std::vector<WorkbenchAsset>& scenes,
                              const std::vector<WorkbenchAsset>& characters, const std::vector<WorkbenchAsset>& props) {
    // The scene is optional and single; as a list of none or one it can go through namesOf like
    // the characters and props. Without a scene the text is empty and the card shows its
    // placeholder.
    std::vector<std::int64_t> scene;
    if (shot.sceneId) scene.push_back(*shot.sceneId);
    return {.title = storyboardShotLabel(shot.shotNo),
            .fields = {{QStringLiteral("场景"), namesOf(scenes, scene)},
                       {QStringLiteral("角色"), namesOf(characters, shot.peopleIds)},
                       {QStringLiteral("道具"), namesOf(props, shot.propIds)},
                       {QStringLiteral("运镜"), shot.camera},
                       {kVisual, shot.visual},
                       {kDialogue, shot.dialogue},
                       {kDuration, secondsText(shot.durationSeconds)}}};
}

// Builds the body of a save from the edits that differ from the shot; an empty object means there
// is nothing to save. Labels other than the three looked up here are ignored, although toggleEdit
// stores all seven.
nlohmann::json changedShotFields(const ScriptShot& shot, const std::map<QString, QString>& edits) {
    nlohmann::json changed = nlohmann::json::object();
    if (const auto visual = edits.find(kVisual); visual != edits.end() && visual->second != shot.visual)
        changed["visual"] = visual->second.toStdString();
    if (const auto dialogue = edits.find(kDialogue); dialogue != edits.end() && dialogue->second != shot.dialogue)
        changed["dialogue"] = dialogue->second.toStdString();
    if (const auto duration = edits.find(kDuration); duration != edits.end()) {
        QString text = duration->second;
        // The field is filled with the unit, so it is taken off before parsing: "8 秒" becomes "8".
        text.remove(u'秒');
        bool ok = false;
        const double seconds = text.trimmed().toDouble(&ok);
        // A fractional number of seconds is rounded to the nearest whole second.
        const auto whole = static_cast<std::int64_t>(std::llround(seconds));
        // For a shot of 5 seconds "7.6 秒" is sent as 8, while "5" equals the present value and is
        // left out. "0.4" rounds to 0 and is left out too, as is text that is not a number.
        if (ok && std::isfinite(seconds) && whole > 0 && static_cast<double>(whole) != shot.durationSeconds)
            changed["durationSeconds"] = whole;
    }
    return changed;
}

StoryboardScriptSections::StoryboardScriptSections(StoryboardStepActions actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("workbench-storyboard-script-section"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // Gives the section its headings and empty notice before the first setEpisodes.
    rebuild();
}

// Takes a new set of data and redraws. Edits and open editors are kept, since they are keyed by
// shot id and buildShotCard lays them over the new texts.
void StoryboardScriptSections::setEpisodes(std::vector<ScriptEpisode> episodes, std::vector<WorkbenchAsset> scenes,
                                           std::vector<WorkbenchAsset> characters, std::vector<WorkbenchAsset> props) {
    // Equal data must not rebuild: that would replace the text fields and lose the caret of
    // someone typing.
    if (episodes == m_episodes && scenes == m_scenes && characters == m_characters && props == m_props) return;
    m_episodes = std::move(episodes);
    m_scenes = std::move(scenes);
    m_characters = std::move(characters);
    m_props = std::move(props);
    // The selection has to know the new episodes before the cards are drawn, because buildEpisode
    // reads it.
    m_selection.rebuild(m_episodes);
    rebuild();
}

// The pointer leads into m_episodes and holds only until the next setEpisodes. A coroutine must
// copy what it needs before it waits.
const ScriptEpisode* StoryboardScriptSections::episode(std::int64_t episodeId) const {
    for (const auto& episode : m_episodes)
        if (episode.episodeId == episodeId) return &episode;
    return nullptr;
}

// Like episode, this points into m_episodes and must not be used after a wait. Null when no
// episode has the shot.
const ScriptShot* StoryboardScriptSections::shot(std::int64_t shotId) const {
    for (const auto& episode : m_episodes)
        for (const auto& shot : episode.shots)
            if (shot.shotId == shotId) return &shot;
    return nullptr;
}

// The one source of a shot order for drawing, counting, dragging and deleting: an order set by a
// drag comes before the one in the episode. It returns a copy, so callers may change m_localOrder
// while holding it.
std::vector<ScriptShot> StoryboardScriptSections::shownShots(const ScriptEpisode& episode) const {
    const auto local = m_localOrder.find(episode.episodeId);
    return local != m_localOrder.end() ? local->second : episode.shots;
}

// The selection knows its episode by episodeNo, not by the episodeId used as key elsewhere.
bool StoryboardScriptSections::inSelection(const ScriptEpisode& episode) const {
    return m_selection.isSelecting() && m_selection.selectedEpisode() == episode.episodeNo;
}

// Replaces m_body with a new one drawn from the current members. Widgets in the old body, and
// pointers to them, are finished after this call.
void StoryboardScriptSections::rebuild() {
    if (m_body) {
        // A rebuild is often started by a button inside the old body, so that body may not be
        // deleted while its signal is still running. Hiding it keeps the two from showing together
        // until the deletion happens.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(storyboardLabel(QStringLiteral("分镜剧本"), 17, 800, kStoryboardMainText, m_body));
    column->addWidget(storyboardLabel(QStringLiteral("剧本摘要"), 13, 700, kStoryboardMuted, m_body));
    std::size_t count = 0;
    for (const auto& episode : m_episodes) count += shownShots(episode).size();
    auto* total = storyboardLabel(QStringLiteral("• 分镜数量：") + QString::number(count), 13, 400, kStoryboardMuted, m_body);
    total->setObjectName(QStringLiteral("workbench-storyboard-shot-total"));
    column->addWidget(total);
    if (m_episodes.empty())
        column->addWidget(storyboardLabel(QStringLiteral("暂无分镜数据"), 13, 400, kStoryboardMuted, m_body));
    for (const auto& episode : m_episodes) column->addWidget(buildEpisode(episode));
    m_column->addWidget(m_body);
}

QWidget* StoryboardScriptSections::buildEpisode(const ScriptEpisode& episode) {
    auto* block = new QWidget(m_body);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(10);
    const std::vector<ScriptShot> shots = shownShots(episode);
    const int count = static_cast<int>(shots.size());
    const bool selecting = inSelection(episode);
    // Counted among the shown shots only, so an id that belongs to no card here does not add to
    // the number on the button.
    int selected = 0;
    for (const auto& shot : shots) selected += m_selection.selectedShotIds().contains(shot.shotId) ? 1 : 0;
    // An episode keeps at least one shot: of 4 shots, 1 to 3 may be deleted together, but not 0 or
    // 4.
    const bool cannotDelete = selected == 0 || selected == count;
    const QString key = QStringLiteral("workbench-storyboard-episode-") + QString::number(episode.episodeId);
    const std::int64_t episodeId = episode.episodeId;
    // The callbacks hold this guard instead of a bare pointer; the one given to ShotList is a
    // plain function that no Qt connection would cut when the section goes.
    QPointer self(this);

    auto* header = new QWidget(block);
    header->setObjectName(key);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->addWidget(storyboardLabel(QStringLiteral("第") + QString::number(episode.episodeNo) + QStringLiteral("集：") +
                                          episode.title,
                                      15, 900, kStoryboardMainText, header));
    const QString label = QStringLiteral("第") + QString::number(episode.episodeNo) + QStringLiteral("集");
    titles->addWidget(storyboardLabel(label + QStringLiteral(" · 共 ") + QString::number(count) + QStringLiteral(" 个分镜"),
                                      12, 400, kStoryboardMuted, header));
    // With at least one selected, cannotDelete can only mean that all are, which is the case the
    // notice explains.
    if (selecting && cannotDelete && selected >= 1)
        titles->addWidget(storyboardLabel(kKeepOne, 12, 600, QColor(255, 152, 0), header));
    headerRow->addLayout(titles, 1);
    if (selecting) {
        auto* cancel = sectionButton(QStringLiteral("取消"), AppButtonVariant::outline, key + QStringLiteral("-cancel-batch"), header);
        cancel->setEnabled(!m_deleting);
        connect(cancel, &QAbstractButton::clicked, this, [self] {
            if (self) self->cancelSelection();
        });
        auto* remove = sectionButton(QStringLiteral("删除已选（") + QString::number(selected) + QStringLiteral("）"),
                                     AppButtonVariant::danger, key + QStringLiteral("-delete-selected"), header);
        remove->setIcon(workbenchIcon(WorkbenchGlyph::deleteOutline));
        remove->setLoading(m_deleting);
        remove->setEnabled(!m_deleting && !cannotDelete && m_actions.deleteScriptShots);
        connect(remove, &QAbstractButton::clicked, this, [self, episodeId] {
            // QCoro starts the task at once and lets it run on after this handle is dropped, so
            // the button does not wait for it.
            if (self) [[maybe_unused]] auto deleting = self->deleteSelectedShots(episodeId);
        });
        headerRow->addWidget(cancel);
        headerRow->addWidget(remove);
    } else {
        auto* batch = sectionButton(QStringLiteral("批量删除分镜"), AppButtonVariant::outline, key + QStringLiteral("-delete-batch"), header);
        batch->setIcon(workbenchIcon(WorkbenchGlyph::deleteOutline));
        batch->setEnabled(m_actions.deleteScriptShots && count > 0 && !m_deleting);
        connect(batch, &QAbstractButton::clicked, this, [self, episodeId] {
            if (self) self->enterSelection(episodeId);
        });
        auto* add = sectionButton(QStringLiteral("添加分镜"), AppButtonVariant::secondary, key + QStringLiteral("-add"), header);
        add->setIcon(AppGlyph::add);
        add->setEnabled(static_cast<bool>(m_actions.addShot));
        connect(add, &QAbstractButton::clicked, this, [self, episodeId] {
            if (self) [[maybe_unused]] auto adding = self->addShot(episodeId);
        });
        headerRow->addWidget(batch);
        headerRow->addWidget(add);
    }
    column->addWidget(header);

    // Dragging is off during a selection, where a press must reach the card as a tap, and while an
    // earlier order of this episode is still being saved.
    const bool drag = m_actions.reorderShots && !selecting && !m_reordering.contains(episodeId);
    auto* list = new ShotList(drag, [self, episodeId](int from, int to) {
        if (self) [[maybe_unused]] auto moving = self->reorder(episodeId, from, to);
    }, block);
    list->setObjectName(key + QStringLiteral("-shots"));
    // Cards go in by ascending index, which keeps ShotList's positions equal to those in
    // shownShots.
    for (int i = 0; i < count; ++i) list->addCard(buildShotCard(episode, shots[static_cast<std::size_t>(i)], i, count));
    column->addWidget(list);
    return block;
}

// Builds one card in one of three forms: selecting, with a checkbox and no edit or delete buttons;
// editing, with text fields; or plain reading.
QWidget* StoryboardScriptSections::buildShotCard(const ScriptEpisode& episode, const ScriptShot& shot, int, int count) {
    const bool selecting = inSelection(episode);
    const bool selected = m_selection.selectedShotIds().contains(shot.shotId);
    const bool editing = m_editing.contains(shot.shotId);
    const std::int64_t shotId = shot.shotId;
    const std::int64_t episodeId = episode.episodeId;
    QPointer self(this);
    // Made without a parent; addCard puts it into the list's layout, which takes it over.
    auto* card = new ShotCardFrame(selected, editing, nullptr);
    card->setObjectName(QStringLiteral("workbench-storyboard-card-") + QString::number(episodeId) + u'-' +
                        QString::number(shotId));
    // Left unset while deleting, so the choice under way cannot change.
    if (selecting && !m_deleting)
        card->tapped = [self, shotId] {
            if (self) self->toggleSelected(shotId);
        };
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    ShotFieldTexts texts = shotFieldTexts(shot, m_scenes, m_characters, m_props);
    // Typed text replaces the shot's own by label, so a rebuild during editing shows what was
    // typed and not the stored value.
    if (const auto typed = m_edits.find(shotId); typed != m_edits.end())
        for (auto& [name, text] : texts.fields)
            if (const auto over = typed->second.find(name); over != typed->second.end()) text = over->second;

    auto* titleRow = new QHBoxLayout;
    if (selecting) {
        auto* box = new QCheckBox(card);
        box->setObjectName(QStringLiteral("workbench-storyboard-select-shot-") + QString::number(shotId));
        box->setChecked(selected);
        box->setEnabled(!m_deleting);
        // The checkbox takes its own mouse events, so a click on it does not also reach the card's
        // tapped and toggle the shot back.
        connect(box, &QAbstractButton::clicked, this, [self, shotId] {
            if (self) self->toggleSelected(shotId);
        });
        titleRow->addWidget(box);
    }
    titleRow->addWidget(storyboardLabel(texts.title, 14, 800, kStoryboardMainText, card), 1);
    if (!selecting) {
        // The last shot of an episode cannot be deleted; its button is disabled and carries the
        // reason in place of its name.
        const bool several = count > 1;
        auto* remove = new AppIconButton(workbenchIcon(WorkbenchGlyph::deleteOutline),
                                         several ? QStringLiteral("删除分镜") : kKeepOne, card);
        remove->setObjectName(QStringLiteral("workbench-storyboard-delete-shot-") + QString::number(shotId));
        remove->setSquareSize(32);
        remove->setEnabled(several && m_actions.deleteScriptShot);
        connect(remove, &QAbstractButton::clicked, this, [self, shotId] {
            if (self) [[maybe_unused]] auto deleting = self->deleteShot(shotId);
        });
        auto* edit = new AppIconButton(editing ? AppIcon(AppGlyph::check) : AppIcon(workbenchIcon(WorkbenchGlyph::edit)),
                                       editing ? QStringLiteral("完成编辑") : QStringLiteral("编辑分镜"), card);
        edit->setObjectName(QStringLiteral("workbench-storyboard-edit-shot-") + QString::number(shotId));
        edit->setSquareSize(32);
        if (editing) edit->setColor(kStoryboardAccent);
        connect(edit, &QAbstractButton::clicked, this, [self, episodeId, shotId] {
            if (self) [[maybe_unused]] auto toggling = self->toggleEdit(episodeId, shotId);
        });
        titleRow->addWidget(remove);
        titleRow->addWidget(edit);
    }
    column->addLayout(titleRow);

    for (const auto& [name, text] : texts.fields) {
        auto* row = new QHBoxLayout;
        auto* label = storyboardLabel(name, 12, 600, kStoryboardMuted, card);
        label->setFixedWidth(82);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        row->addWidget(label);
        // Only the fields that changedShotFields can send are editable; opening another one needs
        // a change there too.
        const bool editable = editing && (name == kVisual || name == kDialogue || name == kDuration);
        if (editable) {
            auto* field = new QPlainTextEdit(text, card);
            field->setObjectName(QStringLiteral("workbench-storyboard-field-") + QString::number(shotId) + u'-' + name);
            field->setPlaceholderText(QStringLiteral("请输入") + name);
            field->setFrameShape(QFrame::NoFrame);
            const int lines = name == kDuration ? 2 : 3;
            // Height for the given number of lines plus 10 px: with a line spacing of 16, the
            // duration gets 42 and the others 58.
            field->setFixedHeight(QFontMetrics(field->font()).lineSpacing() * lines + 10);
            const QString fieldName = name;
            // Connected after the field has its first text, so filling it does not count as
            // typing.
            connect(field, &QPlainTextEdit::textChanged, this, [self, field, shotId, fieldName] {
                if (self) self->editField(shotId, fieldName, field->toPlainText());
            });
            row->addWidget(field, 1);
        } else {
            // Text of spaces alone counts as missing and shows the greyed placeholder.
            const bool blank = text.trimmed().isEmpty();
            auto* value = storyboardLabel(blank ? QStringLiteral("待补充") : text, 13, 400,
                                          blank ? QColor(131, 124, 112) : kStoryboardMainText, card, true);
            row->addWidget(value, 1);
        }
        column->addLayout(row);
    }
    return card;
}

void StoryboardScriptSections::editField(std::int64_t shotId, const QString& label, const QString& text) {
    // The field already shows what was typed: only the edits change, so the caret stays.
    m_edits[shotId][label] = text;
}

// The first call opens the editor, the next one saves and closes it. Each step that cannot go on
// returns with the editor still open and the typed text kept.
QCoro::Task<void> StoryboardScriptSections::toggleEdit(std::int64_t, std::int64_t shotId) {
    const ScriptShot* current = shot(shotId);
    if (!current) co_return;
    if (!m_editing.contains(shotId)) {
        m_editing.insert(shotId);
        std::map<QString, QString> edits;
        // All fields are stored with their present text, so a field left alone compares as
        // unchanged when saving.
        for (const auto& [name, text] : shotFieldTexts(*current, m_scenes, m_characters, m_props).fields) edits[name] = text;
        m_edits[shotId] = std::move(edits);
        rebuild();
        co_return;
    }
    // A save must name the content version it is based on. A missing version counts as 0 and, like
    // others below 1, is not sent.
    const std::int64_t version = current->contentVersion.value_or(0);
    if (version < 1) co_return;
    const nlohmann::json changed = changedShotFields(*current, m_edits[shotId]);
    // Nothing to send: the editor closes without a call to saveShot.
    if (changed.empty()) {
        m_editing.erase(shotId);
        rebuild();
        co_return;
    }
    if (!m_actions.saveShot) co_return;
    QPointer self(this);
    auto told = toldCommandOutcome(m_actions.saveShot(shotId, changed, version), this, kMutationFailed);
    const WorkbenchCommandOutcome<> outcome = co_await std::move(told);
    // After a failure the editor and its text stay, so the save can be tried again without
    // retyping.
    if (!self || !applied(outcome)) co_return;
    self->m_editing.erase(shotId);
    // With the edits gone the card is drawn from m_episodes again.
    self->m_edits.erase(shotId);
    self->rebuild();
}

// Asks for the seconds, then asks the action to add the shot. It adds nothing to m_episodes
// itself; a new shot appears once setEpisodes brings it.
QCoro::Task<void> StoryboardScriptSections::addShot(std::int64_t episodeId) {
    if (!m_actions.addShot) co_return;
    QPointer self(this);
    auto asking = askShotDuration(this);
    const std::optional<int> seconds = co_await std::move(asking);
    // The section can be destroyed while the dialog is open, and an empty answer means no duration
    // was given.
    if (!self || !seconds) co_return;
    auto told = toldCommandOutcome(self->m_actions.addShot(episodeId, *seconds), QPointer<QWidget>(self.data()), kMutationFailed);
    co_await std::move(told);
}

// Shows the new order at once and puts the old one back if the action is not applied. The episode
// stays in m_reordering meanwhile, so a second drag cannot overlap the first.
QCoro::Task<void> StoryboardScriptSections::reorder(std::int64_t episodeId, int from, int to) {
    const ScriptEpisode* shown = episode(episodeId);
    if (!shown || !m_actions.reorderShots || inSelection(*shown) || m_reordering.contains(episodeId)) co_return;
    const std::vector<ScriptShot> previous = shownShots(*shown);
    const int size = static_cast<int>(previous.size());
    // Turns away places outside the list and a card let go where it was, before any state changes.
    if (from < 0 || to < 0 || from >= size || to >= size || from == to) co_return;
    std::vector<ScriptShot> moved = previous;
    // Copied first, because the erase below removes this element and shifts the ones after it.
    const ScriptShot dragged = moved[static_cast<std::size_t>(from)];
    moved.erase(moved.begin() + from);
    // Indexing after the erase makes the shot end at to in both directions: A B C D from 0 to 2
    // gives B C A D, and from 3 to 1 gives A D B C.
    moved.insert(moved.begin() + to, dragged);
    std::vector<std::int64_t> order;
    for (const auto& shot : moved) order.push_back(shot.shotId);
    // Remembered for the way back: an episode that had a local order gets that one again, while
    // one without goes back to following episode.shots.
    const bool hadLocal = m_localOrder.contains(episodeId);
    m_localOrder[episodeId] = moved;
    m_reordering.insert(episodeId);
    // Draws the new order and, as the episode is now in m_reordering, a list that cannot be
    // dragged.
    rebuild();
    QPointer self(this);
    // A raised failure is told like a refused one, and the episode is let go either way.
    auto told = toldCommandOutcome(m_actions.reorderShots(episodeId, order), this, kMutationFailed);
    const WorkbenchCommandOutcome<> outcome = co_await std::move(told);
    if (!self) co_return;
    // Released whatever the outcome; otherwise the episode could not be reordered again.
    self->m_reordering.erase(episodeId);
    if (!applied(outcome)) {
        if (hadLocal)
            self->m_localOrder[episodeId] = previous;
        else
            self->m_localOrder.erase(episodeId);
    }
    self->rebuild();
}

QCoro::Task<void> StoryboardScriptSections::deleteShot(std::int64_t shotId) {
    if (!m_actions.deleteScriptShot) co_return;
    // The lambda holds its own copy of the action and not this, since the command may run when the
    // section is already gone.
    const auto remove = m_actions.deleteScriptShot;
    auto confirmed = runConfirmedCommand(this, deleteShotConfirmation(), [remove, shotId] { return remove(shotId); });
    auto told = toldCommandOutcome(std::move(confirmed), this, kMutationFailed);
    co_await std::move(told);
}

// Starts choosing shots in one episode. Its unsaved edits and open editors are dropped, because
// cards in a selection have no button to finish them.
void StoryboardScriptSections::enterSelection(std::int64_t episodeId) {
    const ScriptEpisode* chosen = episode(episodeId);
    if (!chosen || m_deleting) return;
    m_selection.endSelecting();
    m_selection.startSelecting(chosen->episodeNo);
    m_deleting = false;
    for (const auto& shot : shownShots(*chosen)) {
        m_editing.erase(shot.shotId);
        m_edits.erase(shot.shotId);
    }
    rebuild();
}

void StoryboardScriptSections::cancelSelection() {
    // While deleting, the selection has to stay as it was when the ids were collected.
    if (m_deleting) return;
    m_selection.endSelecting();
    rebuild();
}

void StoryboardScriptSections::toggleSelected(std::int64_t shotId) {
    if (m_deleting) return;
    m_selection.toggle(shotId);
    rebuild();
}

// Deletes the chosen shots of one episode after a confirmation. m_deleting is on from before the
// dialog until the outcome, which locks the buttons, boxes and taps of the selection.
QCoro::Task<void> StoryboardScriptSections::deleteSelectedShots(std::int64_t episodeId) {
    const ScriptEpisode* chosen = episode(episodeId);
    if (!chosen || !m_actions.deleteScriptShots) co_return;
    std::vector<std::int64_t> ids;
    const std::vector<ScriptShot> shots = shownShots(*chosen);
    for (const auto& shot : shots)
        if (m_selection.selectedShotIds().contains(shot.shotId)) ids.push_back(shot.shotId);
    // The same rule as the button's, checked again on the ids actually collected: none or all of
    // the shots is refused before anything is asked.
    if (ids.empty() || ids.size() >= shots.size()) co_return;
    // Copied now, as chosen may no longer point to anything after the wait.
    const std::int64_t episodeNo = chosen->episodeNo;
    m_deleting = true;
    rebuild();
    QPointer self(this);
    const auto remove = m_actions.deleteScriptShots;
    auto confirmed = runConfirmedCommand(this, deleteShotsConfirmation(static_cast<int>(ids.size())),
                                         [remove, ids] { return remove(ids); });
    auto told = toldCommandOutcome(std::move(confirmed), this, kMutationFailed);
    const WorkbenchCommandOutcome<> outcome = co_await std::move(told);
    if (!self) co_return;
    // Unlocked on success and failure alike, so the selection can be used again.
    self->m_deleting = false;
    // The selection may have moved on during the wait, so it ends only if it is still on this
    // episode. When the deletion is not applied, this code leaves it in place for another try.
    if (applied(outcome) && self->m_selection.isSelecting() && self->m_selection.selectedEpisode() == episodeNo)
        self->m_selection.endSelecting();
    self->rebuild();
}

}  // namespace corvane
