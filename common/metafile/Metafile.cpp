#include "common/metafile/Metafile.h"

namespace dravix::metafile {

Result<std::shared_ptr<const Metafile>> parseMetafile(const QByteArray&, const QString& displayName) {
    return Error{ErrorKind::Unsupported, displayName, 0,
                 QStringLiteral("Windows metafiles are not yet supported")};
}

}  // namespace dravix::metafile
