#include "install/catalogue.h"

namespace {

// Both variants replace the same two files of the vehicle. The command lines
// are written out whole so that each can be read exactly as it is run.
constexpr Design kDesigns[] = {
    {
        41,
        "Tarven R76 - Task Unit Version\n",
        "COPY \"files\\ZT9\\QVL_Tarven\\TarvenTaskUnit.mox\" "
        "\"..\\Autos\\Tarven_R76_Zivil_ZT9\\Tarven_R76_Zivil_ZT9.mox\" > NUL",
        "COPY \"files\\ZT9\\QVL_Tarven\\TarvenTaskUnitLic.ptx\" "
        "\"..\\Autos\\Tarven_R76_Zivil_ZT9\\textures\\License.ptx\" > NUL",
        "CALL \"files\\ZT9\\QVL_Tarven\\TarvenTaskUnit_front.jpg\"",
        "CALL \"files\\ZT9\\QVL_Tarven\\TarvenTaskUnit_rear.jpg\"",
    },
    {
        42,
        "Tarven R76 - Normal Zivil Version\n",
        "COPY \"files\\ZT9\\QVL_Tarven\\TarvenZivil.mox\" "
        "\"..\\Autos\\Tarven_R76_Zivil_ZT9\\Tarven_R76_Zivil_ZT9.mox\" > NUL",
        "COPY \"files\\ZT9\\QVL_Tarven\\TarvenZivilLic.ptx\" "
        "\"..\\Autos\\Tarven_R76_Zivil_ZT9\\textures\\License.ptx\" > NUL",
        "CALL \"files\\ZT9\\QVL_Tarven\\TarvenZivil_front.jpg\"",
        "CALL \"files\\ZT9\\QVL_Tarven\\TarvenZivil_rear.jpg\"",
    },
};

}  // namespace

const Design* FindDesign(int code) {
  for (const Design& design : kDesigns) {
    if (design.code == code) return &design;
  }
  return nullptr;
}
