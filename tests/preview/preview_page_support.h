#pragma once

#include "app/shell/navigation/workbench_entry.h"
#include "app/shell/pages/workbench_page.h"
#include "app/ui/toast/app_toast.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/export/screens/workbench_preview_page.h"
#include "standin/media_endpoints.h"
#include "standin/storyboard_endpoints.h"
#include "tests/project/workbench_gate_fixture.h"

#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace corvane::testing {

// The workbench page of a signed-in user as the shell mounts it (inside its desktop style from
// 600 px), at the preview step of a project whose copy's storyboards were generated. The toasts
// the page's notices raise are noted.
class PreviewPageFixture : public WorkbenchGateFixture {
public:
    PreviewPageFixture()
        : WorkbenchGateFixture({shellToastPresenterProvider.overrideWith([this](platform::ProviderRef&) {
              return std::make_shared<const ToastPresenter>([this](QWidget* context, AppToastMessage toast) {
                  notices.push_back(toast.message);
                  AppToast::show(context, std::move(toast));
              });
          })}) {
        AppToast::reset();
    }
    ~PreviewPageFixture() override { AppToast::reset(); }

    // clips gives the first episode's first shots their videos.
    std::int64_t seedPreviewProject(const std::vector<standin::StandinClip>& clips = {}) {
        const auto projectId = seedProject([](auto& project) {
            project.progressStep = 4;
            project.resumeStep = 4;
        });
        seedCopies(projectId, 1);
        const auto copyId = copyIdsOf(projectId).front();
        for (const auto& clip : clips) standin::standinClipBytes(clip);  // made before any player asks
        const auto lock = standin().lockState();
        auto& copies = standin().state<standin::StandinScriptCopies>();
        copies.markCurrent(*standin().state<standin::StandinWorkbenchProjects>().find(projectId, kUserId), copyId);
        auto& copy = copies.copies.at(copyId);
        standin::seedGeneratedStoryboards(standin(), copy);
        auto& boards = standin().state<standin::StandinStoryboards>();
        std::size_t i = 0;
        for (const auto& shot : copy.episodes[0]["shots"]) {
            if (i >= clips.size()) break;
            auto& board = boards.of(shot["shotId"].get<std::int64_t>());
            board.status = "done";
            board.videoPath = standin::standinClipPath(clips[i++]);
        }
        return projectId;
    }

    // The shell's workbench page of the project in a window of that size, once step 4 shows the
    // episode's clips.
    WorkbenchPreviewPage* openPage(std::int64_t projectId, int width = 1440, int height = 900) {
        makeActive(projectId);
        m_window = std::make_unique<TestWindow>(width, height);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        workbench = new WorkbenchPage(ref(), projectId);
        layout->addWidget(workbench);
        gate = workbench->gate();
        m_window->show();
        EXPECT_TRUE(waitUntilExposed(m_window.get()));
        EXPECT_TRUE(waitForFrame()) << shownTexts().join(u'|').toStdString();
        WorkbenchPreviewPage* page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            page = gate->findChild<WorkbenchPreviewPage*>();
            return page && !page->player()->inputs().clips.empty();
        }));
        return page;
    }

    std::shared_ptr<WorkbenchController> pageController(std::int64_t projectId) { return controller(projectId); }

    // The page's preview state changed as the step's loads would change it.
    void editPreview(std::int64_t projectId, const std::function<void(WorkbenchPreviewState&)>& edit) {
        const auto page = controller(projectId);
        WorkbenchPreviewState preview = page->currentViewState().previewState;
        edit(preview);
        page->setPreviewState(std::move(preview));
    }

    // The visible widget of the key inside the window, else null.
    QWidget* shown(const QString& key) const {
        for (auto* widget : m_window->findChildren<QWidget*>(key))
            if (widget->isVisibleTo(m_window.get())) return widget;
        return nullptr;
    }

    WorkbenchPage* workbench = nullptr;
    std::vector<QString> notices;
};

}  // namespace corvane::testing
