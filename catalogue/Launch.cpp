#include "catalogue/Launch.h"

#include "catalogue/Catalogue.h"
#include "common/Paths.h"

namespace dravix {

LaunchTarget launchTargetOf(const QString& appPath, const TMyRec* record) {
    LaunchTarget target;
    if (!record) return target;
    if (!record->CMDPath.isEmpty()) target.P = resolveContentPath(appPath, record->CMDPath);
    if (!record->CMDParam.isEmpty()) target.Q = resolveContentPath(appPath, record->CMDParam);
    return target;
}

std::optional<platform::ShellRequest> buildLaunchRequest(const QString& P, const QString& Q) {
    if (P.isEmpty() && Q.isEmpty()) return std::nullopt;
    platform::ShellRequest request;
    request.verb = QStringLiteral("Open");
    request.showCommand = 1;
    if (P.isEmpty()) {
        // Only a document: its associated program opens it in the document's own folder.
        request.file = Q;
        request.directory = folderPart(Q);
        return request;
    }
    request.file = P;
    request.directory = folderPart(P);
    // One pair of quotes keeps a path with spaces one argument; the text inside is not escaped.
    if (!Q.isEmpty()) request.parameters = QLatin1Char('"') + Q + QLatin1Char('"');
    return request;
}

void procPokreni(const QString& P, const QString& Q) {
    if (const std::optional<platform::ShellRequest> request = buildLaunchRequest(P, Q))
        platform::shellService().open(*request);
}

}  // namespace dravix
