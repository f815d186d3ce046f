#include "tasks/epub_cover.h"

namespace tomewick {

std::string coverPageDocument(const CoverPage& page) {
    std::string html = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (page.version == 3) {
        html +=
            "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
            "xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"" +
            page.language + "\" lang=\"" + page.language + "\">\n<head>\n<meta charset=\"UTF-8\"/>\n";
    } else {
        html +=
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
            "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
            "xml:lang=\"" +
            page.language + "\">\n<head>\n";
    }
    html += "<title>" + page.title + "</title>\n";
    if (page.stylesheet) {
        html += "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles/stylesheet.css\"/>\n";
    }
    html += "</head>\n";
    html += page.version == 3 ? "<body epub:type=\"cover\">\n" : "<body>\n";
    if (!page.imageHref.empty()) {
        html += "<div style=\"text-align: center; height: 100%;\"><img src=\"" + page.imageHref +
                "\" alt=\"" + page.title + "\" style=\"max-width: 100%; max-height: 100%;\"/></div>\n";
    } else {
        html += "<h1 style=\"text-align: center; margin-top: 30%;\">" + page.title + "</h1>\n";
        if (!page.author.empty()) {
            html += "<p style=\"text-align: center;\">" + page.author + "</p>\n";
        }
    }
    html += "</body>\n</html>\n";
    return html;
}

}  // namespace tomewick
