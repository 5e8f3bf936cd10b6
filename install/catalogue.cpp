#include "install/catalogue.h"

const Design* FindDesign(int code) {
  for (const Design& design : kDesigns) {
    if (design.code == code) return &design;
  }
  return nullptr;
}

const Design* FindDesignByKey(char key) {
  for (const Design& design : kDesigns) {
    if (design.key == key) return &design;
  }
  return nullptr;
}
