#pragma once

#include "app/account/agreement_records.h"
#include "app/core/app_result.h"

#include <QCoroTask>

#include <memory>

namespace corvane {

class ApiClient;

// "/api/mobile/agreements/" followed by the code's wire code.
QString agreementDetailPath(AgreementCode code);

class AgreementRemoteDataSource {
public:
    explicit AgreementRemoteDataSource(std::shared_ptr<ApiClient> api);

    // GET the document; raises the request's, the envelope's or the parser's failure.
    QCoro::Task<AgreementDetail> fetchDetail(AgreementCode code);

private:
    std::shared_ptr<ApiClient> m_api;
};

class AgreementRepository {
public:
    explicit AgreementRepository(std::shared_ptr<AgreementRemoteDataSource> remote);

    // Never throws; a failure carries its app error.
    QCoro::Task<AppResult<AgreementDetail>> fetchDetail(AgreementCode code);

private:
    std::shared_ptr<AgreementRemoteDataSource> m_remote;
};

}  // namespace corvane
