#include "editor/contents_request.h"

namespace tomewick {

ContentsRequest makeContentsRequest(const std::string& url, const RuleList& rules, bool readBookName,
                                    int timeout, int tries) {
    const RuleSet set = ruleSetFromList(rules);
    ContentsRequest request;
    request.url = url;
    request.code = ruleText(rules[INT_RULE_LIST_TOC_CODE]);
    request.pageCount = set.DirPage;
    request.pageModel = set.DirPageModel;
    request.pageUrl = set.DirPageUrl;
    request.model = set.DirModel;
    request.tagName = set.DirTagName;
    request.attrName = set.DirAttrName;
    request.attrValue = set.DirAttrValue;
    request.regular = set.DirRegular;
    if (readBookName) {
        request.bookTag = set.BookNameTag;
        request.bookAttr = set.BookNameAttr;
        request.bookValue = set.BookNameValue;
    }
    request.timeout = timeout;
    request.tries = tries;
    return request;
}

DirectoryResult readContents(const ContentsRequest& r, ProgressReporter* progress) {
    return getPageChapterHyperlinks(r.url, r.code, r.pageCount, r.pageModel, r.pageUrl, r.model, r.tagName,
                                    r.attrName, r.attrValue, r.regular, progress, r.timeout, r.tries,
                                    r.bookTag, r.bookAttr, r.bookValue, r.infoRules);
}

}  // namespace tomewick
