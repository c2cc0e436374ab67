/*
 * Checks what a finished command tells the user and its caller. The first test turns status,
 * reason and message into the text to show, or into nothing. The second covers the translation of
 * a commit status into an outcome, the conversion between value types and the names used in logs.
 * The third looks at the error classes, where the class of an error and not its own message
 * selects the user's text and the recovery offered.
 */
#include "app/workbench/core/workbench_command_outcome.h"
#include "app/core/app_error.h"

#include <gtest/gtest.h>

#include <memory>

namespace corvane {
namespace {

using Status = WorkbenchCommandStatus;
using Reason = WorkbenchCommandReason;

// The status is looked at first, then the command's own message, then the reason. Two Chinese
// texts can therefore belong to one reason: validation reads differently for blocked and failed,
// while conflict and overloaded read the same in both.
TEST(CommandOutcomeMessageTest, BlockedAndFailedOutcomesShowTheirTexts) {
    struct Case {
        Status status;
        std::optional<Reason> reason;
        std::optional<QString> message;
        // Empty means that nothing is shown, which differs from showing an empty text.
        std::optional<QString> expected;
    };
    // A reason without a text of its own for the given status falls back to that status's general
    // text. So blocked with network reads like blocked with no reason, and failed with duplicate
    // reads like failed with no reason.
    const std::vector<Case> cases = {
        {Status::blocked, Reason::duplicate, {}, QStringLiteral("相同的 AI 任务正在处理中，请稍候")},
        {Status::blocked, Reason::saturated, {}, QStringLiteral("AI 任务队列已满，请稍后重试")},
        {Status::blocked, Reason::validation, {}, QStringLiteral("当前操作暂不可用，请检查后重试")},
        {Status::blocked, Reason::conflict, {}, QStringLiteral("项目状态已变化，请刷新后重试")},
        {Status::blocked, Reason::overloaded, {}, QStringLiteral("AI 服务繁忙，请稍后重试")},
        {Status::blocked, Reason::unknown, {}, QStringLiteral("AI 任务暂时无法开始，请稍后重试")},
        {Status::blocked, Reason::network, {}, QStringLiteral("AI 任务暂时无法开始，请稍后重试")},
        {Status::blocked, std::nullopt, {}, QStringLiteral("AI 任务暂时无法开始，请稍后重试")},
        {Status::failed, Reason::network, {}, QStringLiteral("网络连接失败，请检查网络后重试")},
        {Status::failed, Reason::validation, {}, QStringLiteral("请求参数无效，请检查后重试")},
        {Status::failed, Reason::conflict, {}, QStringLiteral("项目状态已变化，请刷新后重试")},
        {Status::failed, Reason::overloaded, {}, QStringLiteral("AI 服务繁忙，请稍后重试")},
        {Status::failed, Reason::malformedResponse, {}, QStringLiteral("AI 服务返回异常，请稍后重试")},
        {Status::failed, Reason::unknown, {}, QStringLiteral("AI 任务执行失败，请稍后重试")},
        {Status::failed, Reason::duplicate, {}, QStringLiteral("AI 任务执行失败，请稍后重试")},
        {Status::failed, std::nullopt, {}, QStringLiteral("AI 任务执行失败，请稍后重试")},
        // The command's own message wins, trimmed; a blank one falls back to the reason's text.
        {Status::failed, Reason::network, QStringLiteral("  \t "), QStringLiteral("网络连接失败，请检查网络后重试")},
        {Status::failed, Reason::unknown, QStringLiteral("  剧本保存失败，请重试 "),
         QStringLiteral("剧本保存失败，请重试")},
        {Status::blocked, Reason::duplicate, QStringLiteral("正在处理剧本文件，请稍候"),
         QStringLiteral("正在处理剧本文件，请稍候")},
        // Nothing to show for the other statuses, whatever the message.
        {Status::applied, std::nullopt, QStringLiteral("已保存"), std::nullopt},
        {Status::stale, Reason::unknown, QStringLiteral("过期"), std::nullopt},
        {Status::cancelled, Reason::cancelled, QStringLiteral("操作已取消"), std::nullopt},
    };
    for (const auto& c : cases) {
        // Names a case by all three inputs, as neither status nor reason alone is unique in the
        // table.
        SCOPED_TRACE((toString(c.status) + QStringLiteral(" / ") +
                      (c.reason ? toString(*c.reason) : QStringLiteral("no reason")) + QStringLiteral(" / ") +
                      c.message.value_or(QStringLiteral("no message")))
                         .toStdString());
        const WorkbenchCommandOutcome<int> outcome{.status = c.status, .reason = c.reason, .message = c.message};
        EXPECT_EQ(commandOutcomeMessage(outcome), c.expected);
    }
}

TEST(CommandOutcomeTest, SharedOutcomesAndCommitStatusMapping) {
    // An applied commit yields no outcome, so the caller has nothing to return early with and can
    // go on. The other two statuses each give an outcome that ends the command.
    EXPECT_EQ(outcomeForCommitStatus(WorkbenchCommitStatus::applied), std::nullopt);
    EXPECT_EQ(outcomeForCommitStatus(WorkbenchCommitStatus::stale), WorkbenchCommandOutcome<>::stale());
    EXPECT_EQ(outcomeForCommitStatus(WorkbenchCommitStatus::disposed),
              (WorkbenchCommandOutcome<>{.status = Status::cancelled, .reason = Reason::cancelled}));
    EXPECT_EQ(appliedWithTrue().value, true);
    // A stale outcome has no reason, unlike the cancelled one above, so code reading the reason
    // must allow for its absence.
    EXPECT_EQ(WorkbenchCommandOutcome<>::stale().reason, std::nullopt);
    // An outcome without a value can pass to a caller with another value type; status, reason and
    // message must survive the change and the new value stays empty.
    EXPECT_EQ(WorkbenchCommandOutcome<int>::blocked(Reason::saturated, QStringLiteral("满")).as<QString>(),
              (WorkbenchCommandOutcome<QString>{
                  .status = Status::blocked, .reason = Reason::saturated, .message = QStringLiteral("满")}));
    // The enum's name is part of the text, which keeps WorkbenchCommandStatus.cancelled apart from
    // a reason of the same name.
    EXPECT_EQ(toString(Status::cancelled), QStringLiteral("WorkbenchCommandStatus.cancelled"));
    EXPECT_EQ(toString(Reason::malformedResponse), QStringLiteral("WorkbenchCommandReason.malformedResponse"));
    EXPECT_EQ(toString(WorkbenchCommitStatus::stale), QStringLiteral("WorkbenchCommitStatus.stale"));
}

// The workbench shows command and task failures through the shared table; these are the kinds
// it tells apart.
TEST(CommandOutcomeTest, AppErrorsOfTheWorkbenchShowTheSharedTableTexts) {
    struct Case {
        // Held through the base class, so the calls below go through the common interface, as they
        // do for code that does not know the concrete error.
        std::shared_ptr<AppError> error;
        QString message;
        AppErrorRecovery recovery;
    };
    // Several classes share one text: the first four all show the general one, and an overloaded
    // queue shows the network text although its own message speaks of a full queue. Recovery
    // follows the class too: forbidden, not found and validation errors offer none, an expired
    // sign-in asks for signIn, and the others here offer a retry.
    const std::vector<Case> cases = {
        {std::make_shared<UnexpectedAppError>(QStringLiteral("请求已取消")), QStringLiteral("发生异常，请稍后重试"),
         AppErrorRecovery::retry},
        {std::make_shared<AppCancelledError>(QStringLiteral("Workbench AI task cancelled.")),
         QStringLiteral("发生异常，请稍后重试"), AppErrorRecovery::retry},
        {std::make_shared<WorkbenchDataException>(QStringLiteral("workbench task returned invalid progress")),
         QStringLiteral("发生异常，请稍后重试"), AppErrorRecovery::retry},
        {std::make_shared<HttpStatusError>(500, QStringLiteral("x")), QStringLiteral("发生异常，请稍后重试"),
         AppErrorRecovery::retry},
        {std::make_shared<AppOverloadedError>(QStringLiteral("项目命令队列已满，请稍后重试")),
         QStringLiteral("网络连接失败，请检查网络后重试"), AppErrorRecovery::retry},
        {std::make_shared<NetworkError>(QStringLiteral("timeout")), QStringLiteral("网络连接失败，请检查网络后重试"),
         AppErrorRecovery::retry},
        {std::make_shared<BusinessRuleError>(QStringLiteral("project_context_changed"), QStringLiteral("x")),
         QStringLiteral("操作未完成，请稍后重试"), AppErrorRecovery::retry},
        {std::make_shared<ConflictError>(QStringLiteral("x")), QStringLiteral("内容已更新，请刷新后重试"),
         AppErrorRecovery::retry},
        {std::make_shared<ForbiddenError>(QStringLiteral("x")), QStringLiteral("你暂时没有执行此操作的权限"),
         AppErrorRecovery::none},
        {std::make_shared<NotFoundError>(QStringLiteral("x")), QStringLiteral("请求的内容不存在或已被移除"),
         AppErrorRecovery::none},
        {std::make_shared<ValidationError>(QStringLiteral("x")), QStringLiteral("请检查填写内容后重试"),
         AppErrorRecovery::none},
        {std::make_shared<UnauthorizedError>(QStringLiteral("x")), QStringLiteral("登录状态已过期，请重新登录"),
         AppErrorRecovery::signIn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error->typeName().toStdString());
        // The texts passed to the constructors, such as "timeout" or "x", must not appear here;
        // they are technical messages and not meant for display.
        EXPECT_EQ(c.error->userMessage(), c.message);
        EXPECT_EQ(c.error->recovery(), c.recovery);
    }
}

}  // namespace
}  // namespace corvane
