#pragma once

#include "app/ui/widgets/app_dialog.h"
#include "app/workbench/export/download_records.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace corvane {

class AppButton;
class AppElidedLabel;
class AppIconView;
class AppTween;

// One episode of the download list: a check square, "第 N 集 · name" over its state, and an
// icon telling whether it can be downloaded. A click anywhere toggles an enabled row.
class EpisodeDownloadRow : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKeyPrefix[] = "workbench-download-episode-";
    static constexpr int kMinHeight = 54;
    static constexpr int kAnimationMs = 140;

    explicit EpisodeDownloadRow(EpisodeDownloadEntry entry, QWidget* parent = nullptr);

    const EpisodeDownloadEntry& entry() const { return m_entry; }
    void setTicked(bool ticked);
    bool isTicked() const { return m_ticked; }
    // Not QWidget's enabled state: a disabled row still follows the pointer.
    void setRowEnabled(bool enabled);
    bool isRowEnabled() const { return m_enabled; }
    bool isHovered() const { return m_hovered; }

    QString titleText() const;
    QString statusText() const;
    // Where the background and the check square are heading (their animations end there).
    QColor backgroundTarget() const;
    QColor checkFillTarget() const;
    AppIconView* endIcon() const { return m_endIcon; }
    AppElidedLabel* title() const { return m_title; }

signals:
    void toggled(bool ticked);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void restyle();

    EpisodeDownloadEntry m_entry;
    bool m_ticked = false;
    bool m_enabled = true;
    bool m_hovered = false;
    bool m_pressed = false;
    AppTween* m_background;
    AppTween* m_checkFill;
    AppElidedLabel* m_title;
    QLabel* m_status;
    AppIconView* m_endIcon;
};

// Loads the copy's episode download list once.
using EpisodeDownloadListLoad = std::function<QCoro::Task<EpisodeDownloadList>()>;
// Downloads the picked entries; context is the dialog, gone once it closes.
using EpisodeDownloadHandler =
    std::function<QCoro::Task<void>(QPointer<QWidget> context, std::vector<EpisodeDownloadEntry> entries)>;

// "按集下载": the episodes of the current copy, those with a finished video ticked until the user
// changes a box, and "下载所选", which hands the picked ones to the handler. It stays open after a
// download; while one runs nothing can be changed and "关闭" is disabled.
class ExportEpisodeDownloadDialog : public AppDialog {
    Q_OBJECT

public:
    static constexpr char kKey[] = "workbench-episode-download-dialog";
    static constexpr char kLoadingKey[] = "workbench-episode-download-loading";
    static constexpr char kFailureKey[] = "workbench-episode-download-failure";
    static constexpr char kEmptyKey[] = "workbench-episode-download-empty";
    static constexpr char kListKey[] = "workbench-episode-download-list";
    static constexpr char kCountKey[] = "workbench-episode-download-count";
    static constexpr char kDownloadKey[] = "workbench-episode-download-submit";
    static constexpr char kCloseKey[] = "workbench-episode-download-close";
    static constexpr int kContentWidth = 560;
    static constexpr int kListMaxHeight = 420;

    ExportEpisodeDownloadDialog(EpisodeDownloadListLoad load, EpisodeDownloadHandler download, QWidget* parent = nullptr);
    ~ExportEpisodeDownloadDialog() override;

    bool isLoaded() const { return m_list.has_value(); }
    bool isDownloading() const { return m_downloading; }
    // The user's ticks; none until a box was changed (then every selectable entry counts).
    const std::optional<std::set<std::int64_t>>& selectedEpisodeIds() const { return m_selected; }
    // The selectable entries of the effective selection, in list order.
    std::vector<EpisodeDownloadEntry> pickedEntries() const;
    EpisodeDownloadRow* rowOf(std::int64_t episodeId) const;
    AppButton* downloadButton() const { return m_downloadButton; }
    AppButton* closeButton() const { return m_closeButton; }
    QLabel* countLabel() const { return m_count; }

    // The primary action: the handler with the picked entries, busy meanwhile. Its failure passes on.
    QCoro::Task<void> downloadPicked();

private:
    QCoro::Task<void> load(EpisodeDownloadListLoad load);
    void showLoading();
    void showFailure();
    void showList(const EpisodeDownloadList& list);
    void setBlock(QWidget* block);
    void toggle(std::int64_t episodeId, bool ticked);
    std::set<std::int64_t> effectiveSelection() const;
    void setDownloading(bool downloading);
    void refresh();

    EpisodeDownloadHandler m_download;
    std::optional<EpisodeDownloadList> m_list;
    std::optional<std::set<std::int64_t>> m_selected;
    bool m_downloading = false;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_block;
    std::vector<EpisodeDownloadRow*> m_rows;
    QLabel* m_count = nullptr;
    AppButton* m_closeButton;
    AppButton* m_downloadButton;
};

// Opens "按集下载" over parent for the workbench page of sessionKey: its list through the page's
// export port, its downloads through the episode download runner.
void showExportEpisodeDownloadDialog(QWidget* parent, platform::ProviderRef ref, std::int64_t sessionKey);

}  // namespace corvane
