/*
 * Saves and deletes custom visual styles and turns the results into commits on the workbench
 * state. saveStyle and deleteStyle check their input, then run a command body through
 * WorkbenchCommandRunner on a fresh ticket. The bodies await the service call, commit either the
 * changed style list or a notice, and report success as a bool. Only an applied outcome with true
 * leads to a refresh of the workbench data. The services sit behind a shared pointer copied into
 * each run, so a run does not need the controller for them.
 */
#include "app/workbench/assets/style_controller.h"

#include "app/core/api_envelope.h"
#include "app/core/app_error.h"
#include "app/workbench/core/workbench_command_runner.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "platform/http_types.h"

#include <algorithm>

namespace corvane {
namespace {

// Shared by the three failures that can follow a successful create.
const QString kStyleReferenceCode = QStringLiteral("style_reference_generation_failed");

// Counts Unicode code points, not UTF-16 units: an emoji outside the basic plane is two QChars but
// counts as 1 against the limits.
qsizetype characterCount(const QString& text) { return text.toUcs4().size(); }

// Changes the notice alone and leaves the rest of the state as it is at commit time.
WorkbenchStateUpdate withNotice(QString notice) {
    return [notice](const WorkbenchState& state) { return state.copyWith({.notice = notice}); };
}

// The user-facing text of an app error, and of an HTTP-client error by its mapped app error.
std::optional<QString> appFailureText(const std::exception_ptr& error) {
    // Rethrowing is the way to sort a stored exception by type. For an unknown type the caller
    // decides: a save passes the error on, a delete falls back to a fixed text.
    try {
        std::rethrow_exception(error);
    } catch (const AppError& appError) {
        return appError.userMessage();
    } catch (const platform::HttpClientError& httpError) {
        return appErrorFromHttpError(httpError)->userMessage();
    } catch (...) {
        return std::nullopt;
    }
}

// A failure after the create: saved when the business failure names the stored style (every
// business failure carries a data object, so that alone says nothing).
bool commitSaveFailure(WorkbenchCommandContext& context, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const WorkbenchBusinessFailure& failure) {
        // A failure carrying style id 42 gets the prefix and returns true, so saveStyle still
        // refreshes the data and reports a save. With no id, or with 0, the plain message is shown
        // and false returned.
        const bool saved = failure.styleId() && *failure.styleId() > 0;
        context.commit(withNotice(saved ? QString::fromUtf8(kStyleSavedGenerationFailedPrefix) + failure.message()
                                        : failure.message()));
        return saved;
    } catch (...) {
    }
    const auto text = appFailureText(error);
    // An error without a user-facing text is not turned into a notice; it leaves the body and
    // reaches the command runner.
    if (!text) std::rethrow_exception(error);
    context.commit(withNotice(*text));
    return false;
}

QCoro::Task<bool> saveBody(std::shared_ptr<StyleController::Services> services, QString name, QString prompt,
                           bool generate, std::optional<std::int64_t> imageModelId, QString referenceImageUrl,
                           std::shared_ptr<WorkbenchCommandContext> context) {
    std::optional<WorkbenchStyleCreateResult> result;
    std::exception_ptr error;
    // The try either fills result or stores the error, so once the error branch has returned,
    // result holds a value and can be read without a test.
    try {
        auto created = co_await createStyleWithReferenceImage(services->create, generate, imageModelId, name, prompt,
                                                              referenceImageUrl, services->observer,
                                                              services->newClientMutationId);
        result = std::move(created);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) co_return commitSaveFailure(*context, error);
    // The ticket is looked at again because the create and the wait for the image may have taken
    // long; one that is no longer applied adds no style.
    if (context->ticket.state() != WorkbenchCommitStatus::applied) co_return false;
    const WorkbenchCustomStyle style = result->style;
    // Appends to the styles found at commit time, not to a list read before the request, so
    // changes made in between are kept.
    context->commit([style](const WorkbenchState& state) {
        auto styles = state.styles;
        styles.push_back({.styleId = style.styleId,
                          .name = style.name,
                          .prompt = style.prompt,
                          .imageUrl = style.imageUrl(),
                          .isCustom = true});
        return state.copyWith({.styles = styles});
    });
    co_return true;
}

QCoro::Task<bool> deleteBody(std::shared_ptr<StyleController::Services> services, std::int64_t styleId,
                             std::shared_ptr<WorkbenchCommandContext> context) {
    std::exception_ptr error;
    try {
        // The service goes first; the style leaves the local list only after this returned without
        // an error.
        co_await services->remove(styleId);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // Fallback text, replaced by the message of a business failure or of an app or HTTP error.
        // Unlike a save, no failure is passed on: each ends in a notice and false.
        QString text = QString::fromUtf8(kStyleDeleteFailedMessage);
        try {
            std::rethrow_exception(error);
        } catch (const WorkbenchBusinessFailure& failure) {
            text = failure.message();
        } catch (...) {
            text = appFailureText(error).value_or(text);
        }
        context->commit(withNotice(text));
        co_return false;
    }
    context->commit([styleId](const WorkbenchState& state) {
        auto styles = state.styles;
        // Removes by id; if no entry has it, the list stays as it was and the notice is still set.
        std::erase_if(styles, [styleId](const WorkbenchVisualStyle& style) { return style.styleId == styleId; });
        return state.copyWith({.styles = styles, .notice = QString::fromUtf8(kStyleDeletedMessage)});
    });
    co_return true;
}

}  // namespace

QCoro::Task<WorkbenchStyleCreateResult> createStyleWithReferenceImage(
    WorkbenchStyleCreateOperation create, bool generateReferenceImage, std::optional<std::int64_t> imageModelId,
    QString name, QString prompt, QString referenceImageUrl, StyleReferenceTaskObserver observer,
    UuidGenerator newClientMutationId) {
    WorkbenchStyleCreateRequest request{.name = name,
                                        .prompt = prompt,
                                        .referenceImageUrl = referenceImageUrl,
                                        .generateReferenceImage = generateReferenceImage,
                                        .imageModelId = imageModelId};
    // The mutation id is set only for requests that also generate an image; others go out without
    // one. The passed generator is preferred, with a random UUID as the default.
    if (generateReferenceImage) request.clientMutationId = newClientMutationId ? newClientMutationId() : generateUuidV4();
    // Checked here too, so that a bad request never reaches the operation.
    workbenchStyleCreateBody(request);
    WorkbenchStyleCreateResult result = co_await create(request);
    // No reference task means there is nothing to wait for, and the stored style is the final
    // result.
    if (!result.referenceTask) co_return result;

    // From here on the style exists, so each failure below carries its id; commitSaveFailure reads
    // it to tell a stored style from a failed create.
    const std::int64_t styleId = result.style.styleId;
    if (!observer) {
        throw WorkbenchBusinessFailure(kStyleReferenceCode, QStringLiteral("Workbench task supervisor is unavailable."),
                                       styleId);
    }
    const auto observation = co_await observer(result.referenceTask->taskId, WorkbenchCancellationToken());
    // No final status means the watching stopped before the task ended, so the message gives the
    // reason for the stop instead of a task status.
    if (!observation.finalStatus) {
        throw WorkbenchBusinessFailure(
            kStyleReferenceCode,
            QStringLiteral("Mobile workbench style reference observation stopped: ") + observation.stoppedReason,
            styleId);
    }
    if (*observation.finalStatus != WorkbenchTaskStatus::success) {
        throw WorkbenchBusinessFailure(
            kStyleReferenceCode,
            QStringLiteral("Mobile workbench style reference generation did not finish successfully: ") +
                memberName(*observation.finalStatus),
            styleId);
    }
    co_return result;
}

StyleController::StyleController(Services services) : m_services(std::make_shared<Services>(std::move(services))) {}

QCoro::Task<bool> StyleController::saveStyle(QString name, QString prompt, bool generateReferenceImage,
                                             std::optional<std::int64_t> imageModelId, QString referenceImageUrl) {
    const auto services = m_services;
    // Trimming comes before counting, and the trimmed texts are what gets sent: " ab " counts as
    // 2, and a name of spaces alone counts as 0 and is refused.
    name = name.trimmed();
    prompt = prompt.trimmed();
    referenceImageUrl = referenceImageUrl.trimmed();
    const auto nameLength = characterCount(name);
    const auto promptLength = characterCount(prompt);
    if (nameLength < 1 || nameLength > kStyleNameMaxCharacters || promptLength < 1 ||
        promptLength > kStylePromptMaxCharacters) {
        // No command runs for a refused form, so the notice is committed on a ticket of its own.
        services->target->newCommandTicket().commit(withNotice(QString::fromUtf8(kStyleFormIncompleteMessage)));
        co_return false;
    }
    if (!services->create) {
        services->target->newCommandTicket().commit(withNotice(QString::fromUtf8(kStyleServiceUnavailableMessage)));
        co_return false;
    }
    WorkbenchCommandBody<bool> body = [services, name, prompt, generateReferenceImage, imageModelId,
                                       referenceImageUrl](std::shared_ptr<WorkbenchCommandContext> context) {
        return saveBody(services, name, prompt, generateReferenceImage, imageModelId, referenceImageUrl,
                        std::move(context));
    };
    const auto outcome = co_await WorkbenchCommandRunner::runWithOutcome<bool>(
        services->target->newCommandTicket(), std::move(body), {}, WorkbenchCommandReason::unknown);
    // Both parts are needed: a run can be applied and still return false, as after a failed create
    // that only set a notice.
    const bool saved = outcome.isApplied() && outcome.value.value_or(false);
    if (saved && services->refreshWorkbenchData) services->refreshWorkbenchData();
    co_return saved;
}

QCoro::Task<bool> StyleController::deleteStyle(std::int64_t styleId) {
    const auto services = m_services;
    const auto deleting = m_deleting;
    // Ids start at 1; a smaller one ends here without a notice or a service call.
    if (styleId < 1) co_return false;
    if (!services->remove) {
        services->target->newCommandTicket().commit(withNotice(QString::fromUtf8(kStyleServiceUnavailableMessage)));
        co_return false;
    }
    // Marked before the run starts, so isDeleting already answers true while the service call is
    // pending.
    deleting->insert(styleId);
    WorkbenchCommandBody<bool> body = [services, styleId](std::shared_ptr<WorkbenchCommandContext> context) {
        return deleteBody(services, styleId, std::move(context));
    };
    const auto outcome = co_await WorkbenchCommandRunner::runWithOutcome<bool>(
        services->target->newCommandTicket(), std::move(body), {}, WorkbenchCommandReason::unknown);
    // Cleared for a failed outcome as well, and ahead of the refresh, so code run by the refresh
    // no longer sees the style as being deleted.
    deleting->erase(styleId);
    const bool deleted = outcome.isApplied() && outcome.value.value_or(false);
    if (deleted && services->refreshWorkbenchData) services->refreshWorkbenchData();
    co_return deleted;
}

bool StyleController::isDeleting(std::int64_t styleId) const { return m_deleting->contains(styleId); }

}  // namespace corvane
