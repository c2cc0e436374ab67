/*
 * Fetches one agreement document in two layers: the data source sends the GET, unwraps the
 * envelope and parses the data, raising on failure, and the repository runs that inside
 * guardResult to give its callers an AppResult.
 */
#include "app/account/agreement_repository.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_exceptions.h"
#include "platform/router.h"

namespace corvane {

QString agreementDetailPath(AgreementCode code) {
    return QStringLiteral("/api/mobile/agreements/") + platform::encodeUriComponent(agreementWireCode(code));
}

AgreementRemoteDataSource::AgreementRemoteDataSource(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {
    if (!m_api) throw ArgumentError(QStringLiteral("api"), QStringLiteral("must not be null"));
}

QCoro::Task<AgreementDetail> AgreementRemoteDataSource::fetchDetail(AgreementCode code) {
    // The local copy keeps the client alive while the coroutine is suspended, even if this data
    // source is destroyed meanwhile.
    const auto api = m_api;
    const auto response =
        co_await guardApiRequest(QStringLiteral("Failed to fetch agreement detail"), api->get(agreementDetailPath(code)));
    const auto data = requireEnvelopeData(response, QStringLiteral("AgreementRemoteDataSource.fetchDetail"));
    // The code goes along so that an answer for the other document is refused.
    co_return parseAgreementDetail(data, code);
}

AgreementRepository::AgreementRepository(std::shared_ptr<AgreementRemoteDataSource> remote)
    : m_remote(std::move(remote)) {
    if (!m_remote) throw ArgumentError(QStringLiteral("remote"), QStringLiteral("must not be null"));
}

QCoro::Task<AppResult<AgreementDetail>> AgreementRepository::fetchDetail(AgreementCode code) {
    const auto remote = m_remote;
    // The lambda holds its own reference to the data source.
    auto fetch = [remote, code] { return remote->fetchDetail(code); };
    co_return co_await guardResult(std::move(fetch), QStringLiteral("AgreementRepository.fetchDetail"));
}

}  // namespace corvane
