// The settings record loader on arbitrary bytes: any input ends as a loaded object or one of the
// platform's exceptions, never as a crash, a hang or a huge allocation.
#include <cstddef>
#include <cstdint>

#include "core/CSitewrightExtension.h"
#include "platform/CArchive.h"
#include "platform/CException.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CSitewrightExtension* object = CreateExtensionObject();
    {
        CMemFile file(data, size);
        CArchive ar(&file, CArchive::load);
        try
        {
            object->Serialize(ar);
            // Whatever was loaded must store again and load back to the same bytes.
            CMemFile first;
            {
                CArchive out(&first, CArchive::store);
                object->Serialize(out);
                out.Close();
            }
            CSitewrightExtension* copy = CreateExtensionObject();
            CMemFile in(first.Data());
            CArchive back(&in, CArchive::load);
            copy->Serialize(back);
            CMemFile second;
            {
                CArchive out(&second, CArchive::store);
                copy->Serialize(out);
                out.Close();
            }
            DeleteExtensionObject(copy);
            if (first.Data() != second.Data())
                __builtin_trap();
        }
        catch (const CException&)
        {
        }
    }
    DeleteExtensionObject(object);
    return 0;
}
