// Expression texts from anywhere (filters, callback triggers, property
// values): every cutter and all three notations must end without a crash, a
// hang or a read past the text, however deep or broken the input.
#include <cstddef>
#include <cstdint>

#include "config/VnExpression.h"
#include "core/VnScalar.h"
#include "core/VnStringHash.h"
#include "core/VnStringList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) {
        return 0;
    }
    const VnString text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    {
        VnStringList list;
        VnExpression::split(text, list);
        VnExpression::splitcomma(text, list);
        VnExpression::splitspace(text, list);
        VnExpression::splitchar(text, '.', list);
        VnExpression::splittab(text, list);
        VnExpression::splitslash(text, list);
        VnExpression::tokenize(text, list);
        VnExpression::rangetokenize(text, list);
        VnExpression::callbacktokenize(text, list);
        VnExpression::valuetokenize(text, list);
        VnExpression::commandtokenize(text, list);
        VnStringHash hash;
        VnExpression::split(text, hash);
        VnString a, b;
        VnExpression::splitperiod(text, a, b);
        VnExpression::splitequal(text, a, b);
        VnExpression::splitbecomes(text, a, b);
    }
    for (int notation : {VnExpression::infix, VnExpression::postfix, VnExpression::prefix}) {
        VnExpression root;
        root.parse(text, notation);
        VnScalar result;
        root.eval(result);
        (void)root.isvalid();
    }
    VnExpression cb;
    cb.callbackparse(text);
    VnExpression value;
    value.valueparse(text);
    return 0;
}
