/*
 * Sends the list, create, delete and upload requests for styles and returns the answers as typed
 * results. Each coroutine checks its arguments first, awaits the call through guardApiRequest,
 * unwraps the envelope and then validates the data, so a bad argument fails before anything is
 * sent. The API client is the only state, and the methods do not depend on one another's order.
 */
#include "app/workbench/assets/workbench_style_service.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_exceptions.h"
#include "app/core/json_validators.h"
#include "app/workbench/core/workbench_v2_project_repository_checks.h"

#include <nlohmann/json.hpp>

namespace corvane {
namespace {

// Decides by the file name's ending alone, in any letter case: "a.JPEG" gives image/jpeg. Every
// other ending, or none, is sent as image/png.
QString imageContentType(const QString& fileName) {
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"))) return QStringLiteral("image/jpeg");
    if (lower.endsWith(QLatin1String(".webp"))) return QStringLiteral("image/webp");
    return QStringLiteral("image/png");
}

}  // namespace

QByteArray workbenchStyleCreateBody(const WorkbenchStyleCreateRequest& request) {
    // The trimmed texts are both what is checked and what is sent, so a name of spaces only is
    // refused.
    const QString name = request.name.trimmed();
    const QString prompt = request.prompt.trimmed();
    if (name.isEmpty() || prompt.isEmpty())
        throw ArgumentError(QStringLiteral("name and prompt must not be blank"));
    // The ordered type keeps the keys in the order they are assigned below, where plain json would
    // sort them by name.
    nlohmann::ordered_json body;
    body["name"] = name.toStdString();
    body["prompt"] = prompt.toStdString();
    const QString reference = request.referenceImageUrl.trimmed();
    if (!reference.isEmpty()) body["referenceImageUrl"] = reference.toStdString();
    body["generateReferenceImage"] = request.generateReferenceImage;
    // The model and the mutation id belong to image generation and are left out without it, even
    // if the request has them set. With it, the model stays optional, but a blank mutation id
    // throws.
    if (request.generateReferenceImage) {
        if (request.imageModelId) {
            requirePositive(*request.imageModelId, QStringLiteral("imageModelId"));
            body["imageModelId"] = *request.imageModelId;
        }
        const QString mutationId = request.clientMutationId.trimmed();
        if (mutationId.isEmpty())
            throw ArgumentError(QStringLiteral("clientMutationId"), QStringLiteral("must not be blank"));
        body["clientMutationId"] = mutationId.toStdString();
    }
    return QByteArray::fromStdString(body.dump());
}

WorkbenchStyleService::WorkbenchStyleService(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {}

QCoro::Task<WorkbenchStyleCatalogue> WorkbenchStyleService::fetchStyles() const {
    // The local copy keeps the client alive while the coroutine is suspended, even if the service
    // is destroyed meanwhile. After the await only locals are used.
    const auto api = m_api;
    const QString label = QStringLiteral("workbench user styles");
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to load workbench styles"),
                                                   api->get(QString::fromLatin1(kPath)));
    co_return parseWorkbenchStyleCatalogue(parseApiEnvelope(response.body, label));
}

// The request is taken by value so that the coroutine owns it and does not depend on the caller's
// object.
QCoro::Task<WorkbenchStyleCreateResult> WorkbenchStyleService::createStyle(WorkbenchStyleCreateRequest request) const {
    const auto api = m_api;
    const QByteArray body = workbenchStyleCreateBody(request);
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to create workbench style"),
                                                   api->post(QString::fromLatin1(kPath), body));
    co_return parseWorkbenchStyleCreateResult(
        parseApiEnvelope(response.body, QStringLiteral("workbench user style create")));
}

QCoro::Task<std::int64_t> WorkbenchStyleService::deleteStyle(std::int64_t styleId) const {
    const auto api = m_api;
    // Thrown inside a coroutine, this error reaches the caller when the task is awaited, not at
    // the call itself.
    requirePositive(styleId, QStringLiteral("styleId"));
    const QString path = QString::fromLatin1(kPath) + u'/' + QString::number(styleId);
    const auto response =
        co_await guardApiRequest(QStringLiteral("Failed to delete workbench style"), api->del(path));
    co_return parseWorkbenchStyleDeleteResult(
        parseApiEnvelope(response.body, QStringLiteral("workbench user style delete")));
}

QCoro::Task<QString> WorkbenchStyleService::uploadReferenceImage(QString fileName, QByteArray bytes) const {
    const auto api = m_api;
    if (bytes.isEmpty()) throw ArgumentError(QStringLiteral("bytes"), QStringLiteral("must not be empty"));
    platform::HttpMultipartBody form;
    form.fields.append({QStringLiteral("scene_key"), QString::fromLatin1(kUploadCategory)});
    // The content travels in bytes, so filePath stays empty.
    form.files.append({.field = QStringLiteral("file"),
                       .fileName = fileName,
                       .contentType = imageContentType(fileName),
                       .filePath = {},
                       .bytes = bytes});
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to upload style reference image"),
                                                   api->upload(QString::fromLatin1(kUploadPath), form));
    const auto data = requireEnvelopeData(response, QStringLiteral("style reference upload"));
    // A url made only of spaces is trimmed to nothing and raises below, so a returned address is
    // never blank.
    const QString url = optionalStringField(data, "url", QStringLiteral("style reference upload")).trimmed();
    if (url.isEmpty()) throw WorkbenchDataException(QStringLiteral("style reference upload returned no URL"));
    co_return url;
}

}  // namespace corvane
