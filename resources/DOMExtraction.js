// Page script of the web-page archiver: reads the current document a
// portion at a time and answers in the archiver's command format.
// Fields of a command are separated by "<GBDiv>", commands of a portion by
// "<GBOutputDiv>"; attribute lists hold "name<GBEquals>value" entries
// separated by "<GBAttribute>". The script never changes the page.
window.gGBWebPageIterator = (function () {
    'use strict';
    var DIV = '<GBDiv>', OUT = '<GBOutputDiv>', ATTR = '<GBAttribute>', EQ = '<GBEquals>';
    var SKIPPED = { script: 1, noscript: 1, template: 1, link: 1, meta: 1, style: 1, title: 1, base: 1, head: 1 };
    var LEAVES = { img: 1, input: 1, br: 1, hr: 1, iframe: 1, frame: 1, canvas: 1, video: 1, audio: 1,
        embed: 1, object: 1, svg: 1, math: 1, textarea: 1, select: 1, area: 1, col: 1, wbr: 1 };
    var MAX_VALUE = 1048576;
    var doc = document, sheets = [], sheetIndex = 0, ruleIndex = 0, sheetOpen = false;
    var stack = [], frames = {}, frameCount = 0;

    function clean(text) {
        if (text === null || text === undefined) return '';
        return String(text).replace(/<GB(Div|OutputDiv|Attribute|Equals)>/g, '');
    }
    function frameId(element) {
        var id = element.getAttribute('id');
        if (!id) {
            for (var known in frames) if (frames[known] === element) return known;
            id = 'GBFrame' + (++frameCount);
        }
        frames[id] = element;
        return id;
    }
    function attributes(element, tag) {
        var list = [], seenId = false;
        for (var i = 0; i < element.attributes.length; i++) {
            var a = element.attributes[i], name = a.name.toLowerCase(), value = a.value;
            if (name.indexOf('on') === 0 || name === 'style' || name.indexOf(':') >= 0 && name.indexOf('xml') !== 0) continue;
            if (!/^[a-z_][a-z0-9_.\-]*$/.test(name)) continue;
            if (value.length > MAX_VALUE) continue;
            if (/^\s*javascript:/i.test(value)) continue;
            if ((tag === 'iframe' || tag === 'frame') && name === 'id') { seenId = true; value = frameId(element); }
            list.push(clean(name) + EQ + clean(value));
        }
        if ((tag === 'iframe' || tag === 'frame') && !seenId) list.push('id' + EQ + frameId(element));
        return list.join(ATTR);
    }
    function styleText(element) {
        var text = element.style ? element.style.cssText : '';
        return text && text.length <= MAX_VALUE ? clean(text) : '';
    }
    function command(fields) { return fields.join(DIV); }

    function nextSheetCommands(out) {
        var sheet = sheets[sheetIndex];
        var node = sheet.ownerNode;
        var href = sheet.href || '';
        var media = sheet.media && sheet.media.mediaText ? sheet.media.mediaText : '';
        // Linked sheets travel as links: their own references resolve
        // against their own address, so the archiver downloads and rewrites them.
        var readable = !href && node && node.localName === 'style';
        if (sheetOpen) out.push('endStyleSheet');
        out.push(command(['beginStyleSheet:', clean(media), clean(href), readable ? 'yes' : 'no']));
        sheetOpen = true;
        ruleIndex = 0;
        return readable;
    }

    return {
        reset: function () {
            doc = document; sheets = []; sheetIndex = 0; ruleIndex = 0; sheetOpen = false; stack = [];
        },
        setCurrentDocument: function (id) {
            if (id === null) { doc = document; stack = []; return 'true'; }
            var element = frames[id] || document.getElementById(id);
            try {
                var inner = element && element.contentDocument;
                if (!inner || !inner.documentElement) return 'false';
                doc = inner; stack = []; sheets = []; sheetOpen = false;
                return 'true';
            } catch (e) { return 'false'; }
        },
        documentTitle: function () { return clean(doc.title); },
        documentType: function () { return doc.doctype ? clean(doc.doctype.name) : ''; },
        documentURL: function () { return clean(doc.URL); },
        documentBaseURL: function () { return clean(doc.baseURI); },
        documentHead: function () {
            var title = (doc.title || '').replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
            return '<meta http-equiv="Content-Type" content="text/html; charset=UTF-8" />\n<title>' + clean(title) + '</title>';
        },
        beginStylesIteration: function () {
            sheets = [];
            for (var i = 0; i < doc.styleSheets.length; i++) if (!doc.styleSheets[i].disabled) sheets.push(doc.styleSheets[i]);
            sheetIndex = 0; ruleIndex = 0; sheetOpen = false;
            return sheets.length ? 'beginStylesIteration' : 'endStylesIteration';
        },
        nextPortionOfStyleRules: function (count) {
            var out = [];
            while (out.length < count && sheetIndex < sheets.length) {
                var sheet = sheets[sheetIndex], readable = true, rules = null;
                if (ruleIndex === 0 && !sheetOpen || ruleIndex === -1) {
                    readable = nextSheetCommands(out);
                    if (!readable) { sheetIndex++; ruleIndex = -1; continue; }
                }
                try { rules = sheet.cssRules; } catch (e) { rules = null; }
                if (!rules || ruleIndex >= rules.length) { sheetIndex++; ruleIndex = -1; continue; }
                out.push(command(['beginStyleSheetRule:', clean(rules[ruleIndex].cssText)]));
                ruleIndex++;
            }
            if (sheetIndex >= sheets.length) out.push('endStylesIteration');
            return out.join(OUT);
        },
        beginElementsIteration: function () {
            stack = [];
            var root = doc.body || doc.documentElement;
            if (!root) return 'endOfElementsIteration';
            stack.push({ node: root, open: false });
            return 'beginOfElementsIteration';
        },
        nextPortionOfElements: function (count) {
            var out = [];
            while (out.length < count && stack.length) {
                var top = stack[stack.length - 1];
                if (top.open) { stack.pop(); out.push(command(['endContainerElement:', top.tag])); continue; }
                stack.pop();
                var node = top.node;
                if (node.nodeType === 3) {
                    var text = node.nodeValue;
                    if (text && /\S/.test(text)) out.push(command(['singleElement:', '#text', '', '', clean(text.replace(/\s+/g, ' '))]));
                    continue;
                }
                if (node.nodeType !== 1) continue;
                var tag = (node.localName || '').toLowerCase();
                if (!/^[a-z][a-z0-9\-]*$/.test(tag) || SKIPPED[tag]) continue;
                var attrs = attributes(node, tag), style = styleText(node);
                if (LEAVES[tag] || !node.firstChild) {
                    var inner = tag === 'textarea' ? clean(node.value) : '';
                    out.push(command(['singleElement:', tag, attrs, style, inner]));
                    continue;
                }
                out.push(command(['beginContainerElement:', tag, attrs, style]));
                stack.push({ open: true, tag: tag });
                for (var child = node.lastChild; child; child = child.previousSibling) stack.push({ node: child, open: false });
            }
            if (!stack.length) out.push('endOfElementsIteration');
            return out.join(OUT);
        }
    };
})();
