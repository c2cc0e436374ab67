#pragma once

#include "platform/file_dialogs.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace corvane::testing {

// A file picker that answers what the test put in it and notes what it was asked.
class ScriptedFilePicker : public platform::FilePicker {
public:
    QCoro::Task<std::optional<QStringList>> pickFiles(platform::FilePickRequest request, QWidget* parent) override;

    std::optional<QStringList> answer;  // none: the user cancels
    QList<platform::FilePickRequest> requests;
};

}  // namespace corvane::testing
