#include "Libxml2Error.h"

#include <libxml/parser.h>

std::string libxml2Error(const std::string& xml)
{
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr) return "no parser context";
    const xmlDocPtr document =
        xmlCtxtReadMemory(context, xml.data(), static_cast<int>(xml.size()), "output.xml", "UTF-8",
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    std::string error;
    if (document == nullptr || !context->wellFormed) {
        const xmlError* last = xmlCtxtGetLastError(context);
        error = last != nullptr && last->message != nullptr ? last->message : "not well-formed";
    }
    if (document != nullptr) xmlFreeDoc(document);
    xmlFreeParserCtxt(context);
    return error;
}
