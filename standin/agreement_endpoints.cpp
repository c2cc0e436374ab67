/*
 * Fills the state with two agreement documents and serves them by the code in the path. The route
 * looks the document up at each request, so one replaced in the state shows in the next answer.
 */
#include "standin/agreement_endpoints.h"

#include "standin/standin_server.h"

namespace corvane::standin {

namespace {

// Each body carries an outside link and a picture, as the service's documents do.
nlohmann::json document(const std::string& code, const std::string& name, const std::string& version,
                        const std::string& heading) {
    // The code also ends the link to the full terms, so each document points to its own page.
    const std::string content =
        "<h2>" + heading +
        "</h2>"
        "<p>欢迎使用澜鸢。请您在使用前仔细阅读本文件的全部内容。</p>"
        "<p><img src=\"https://cdn.example.com/agreements/banner.png\" width=\"320\" height=\"120\"></p>"
        "<p>1. 我们会按照法律法规的要求处理您的信息。</p>"
        "<p>2. 详细说明请见 <a href=\"https://www.example.com/legal/" +
        code +
        "\">完整条款</a>，"
        "旧版说明见 <a href=\"http://www.example.com/legal/old\">旧版条款</a>。</p>";
    // The dates and the change note are the same for both documents.
    return {{"code", code},       {"name", name},         {"version", version},
            {"effective_at", "2024-06-01T00:00:00+08:00"},  {"change_note", "更新了信息收集说明"},
            {"updated_at", "2024-05-20T10:00:00+08:00"},    {"content", content}};
}

}  // namespace

StandinAgreements::StandinAgreements() {
    // The key must equal the document's own code, since the route searches by key.
    documents["user_agreement"] = document("user_agreement", "澜鸢用户协议", "v1.2", "用户协议");
    documents["privacy_policy"] = document("privacy_policy", "澜鸢隐私政策", "v2.0", "隐私政策");
}

void installAgreementEndpoints(StandinServer& server) {
    // The handler keeps a reference to the server, not a copy.
    server.route("GET", "/api/mobile/agreements/{code}", [&server](const StandinRequest& request) {
        const auto& documents = server.state<StandinAgreements>().documents;
        const auto found = documents.find(request.pathParam("code"));
        if (found == documents.end()) return httpError(404, "Agreement not found");
        return ok(found->second);
    });
}

}  // namespace corvane::standin
