// The scrambler's decoder on a code text, as the saved login is read back; a text that does not decode leaves the
// plain text as it was.

#include "FuzzSupport.h"

#include "foundation/Crypt.h"

using namespace KestrelApp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray code = TesselaFuzz::bytes(data, size);
    const QByteArray earlier = "unchanged";
    QByteArray plain = earlier;
    const CryptDecodeResult result = Crypt_Decode(code, plain);
    TesselaFuzz::check(result == CryptDecodeResult::Decoded || plain == earlier,
                       "a failed decode keeps the plain text");
    if (result == CryptDecodeResult::Decoded)
        TesselaFuzz::check(plain.size() <= 99, "no longer plain text than the length field can say");
    return 0;
}
