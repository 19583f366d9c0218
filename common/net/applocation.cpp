#include "applocation.h"

#include "textroutines.h"

QString AppLocation::hostName() const
{
    return decodeText(host, int(qstrnlen(host, sizeof(host))));
}
