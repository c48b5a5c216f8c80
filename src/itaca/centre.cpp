/*
 * Reads the name and code of the first centro root; either is left empty when its attribute is
 * absent, and both are empty when there is no such root.
 */
#include "itaca/centre.h"

namespace pelmira::itaca {

CentreIdentity centreIdentity(const ItacaDocument& document) {
    CentreIdentity identity;
    const ElementList roots = document.select("/centro");
    if (roots.count() == 0)
        return identity;
    const Element root = roots.item(0);
    if (root.hasAttr("denominacion"))
        identity.name = root.attr("denominacion");
    if (root.hasAttr("codigo"))
        identity.code = root.attr("codigo");
    return identity;
}

} // namespace pelmira::itaca
