// The install folder's name test: the uninstall empties only a folder named like
// the product, and a picked folder of any other name gets the product's name added.
#pragma once

#include <string_view>

namespace velmo {

// The last component of PATH, as text, equals PRODUCT_NAME ignoring ASCII case.
bool is_product_folder_name(std::u16string_view path);

}  // namespace velmo
