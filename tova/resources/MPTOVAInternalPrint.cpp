/*
 * Reads what a printer offers for internal print and writes the request that names one report.
 * capabilityClassForDiscoveryTree picks the subclass that fits the discovery tree; both subclasses
 * inherit the one decoding here and differ only in the resource types they report. The request is
 * encoded with its own namespace and job type.
 */
#include "tova/resources/MPTOVAInternalPrint.h"

#include "core/xml/MPXMLCoder.h"
#include "tova/MPTOVADiscoveryTree.h"
#include "tova/MPTOVANamespaces.h"

PLATFORM_DEFINE_CLASS(MPTOVAJobTypesSupport);
PLATFORM_DEFINE_CLASS(MPTOVAInternalPrintCap);
PLATFORM_DEFINE_CLASS(MPTOVADiscoveryTreeBasedInternalPrintCap);
PLATFORM_DEFINE_CLASS(MPTOVAManifestBasedInternalPrintCap);
PLATFORM_DEFINE_CLASS(MPTOVAInternalPrintManifest);
PLATFORM_DEFINE_CLASS(MPTOVAInternalPrintDyn);

namespace internal_print_detail {

constexpr std::string_view kInternalPrintDynNamespace = "/schemas/imaging/con/tova/internalprintdyn/2008/03/21";

} // namespace internal_print_detail

bool MPTOVAJobTypesSupport::initWithXMLCoder(MPXMLCoder& coder)
{
    m_jobTypes = coder.decodeArrayOfStringsforKey("JobType");
    return true;
}

bool MPTOVAInternalPrintCap::initWithXMLCoder(MPXMLCoder& coder)
{
    m_jobURL = coder.decodeStringForKey("JobUrl");
    m_jobTypesSupport = coder.decodeObject<MPTOVAJobTypesSupport>("JobTypesSupport");
    return true;
}

const platform::ClassObject* MPTOVAInternalPrintCap::capabilityClassForDiscoveryTree(const MPTOVADiscoveryTree& tree)
{
    // Tested before the direct capability, so a tree that lists both gives the manifest-based
    // class.
    if (tree.interfaceForResourceType(std::string_view("tova:vqTovaInternalPrintManifest")))
        return &MPTOVAManifestBasedInternalPrintCap::staticClass();
    if (tree.treeForResourceType("tova:vqTovaInternalPrintCap"))
        return &MPTOVADiscoveryTreeBasedInternalPrintCap::staticClass();
    return nullptr;
}

void MPTOVAInternalPrintDyn::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    // Binds the ipdyn prefix that the JobType element below is written with.
    coder.encodeAttribute(MPTOVANamespace(internal_print_detail::kInternalPrintDynNamespace), "xmlns:ipdyn");
    coder.encodeString(m_jobType, "ipdyn:JobType");
}
